/*
 * Clears and indexes the registers as one plain run of 32-bit words.
 */
#include "RegisterBlock.h"

#include <cstddef>
#include <cstring>

void CRegisterBlock::Reset() {
  std::memset(static_cast<void*>(this), 0, sizeof *this);
  MaxSpeed[0] = 127;
  MaxSpeed[1] = 127;
  MotionStatus[0] = 1;
  MotionStatus[1] = 1;
  Mode = MODE_SPEED;
}

std::int32_t CRegisterBlock::Word(int index) const {
  // An index outside the block reads as 0, which a register may also hold.
  if (index < 0 || index >= kWords) return 0;
  std::int32_t value;
  std::memcpy(&value, reinterpret_cast<const char*>(this) + index * sizeof value, sizeof value);
  return value;
}
