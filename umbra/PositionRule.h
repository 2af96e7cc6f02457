// Wheel speeds that drive a Khepera towards its position targets: full speed
// on the wheel with further to go, the other in proportion.
#pragma once

#include <cstdint>

#include "RegisterBlock.h"

struct CWheelSpeeds {
  std::int32_t Left;
  std::int32_t Right;
};

// Both counters at their targets: standing still. Otherwise, with dl and dr
// the distances to go, the wheel with the larger |d| (the right one on a tie)
// runs at +-MaxSpeed and the other at that speed x its d / the larger d,
// truncated toward zero. Computed in 64 bits, so no distance overflows.
CWheelSpeeds PositionSpeeds(const CRegisterBlock& registers);
