/*
 * Answers commands from the bound register block, holding its lock while registers are read or
 * written. The commands that change registers also set Mode, so the last of them decides how the
 * simulator's next step drives, while the reads leave Mode alone. A command returns false when it
 * is not supported here, its channel or LED number is out of range or no block is bound; its
 * output arguments then keep what they held.
 */
#include "RegisterKhepera.h"

#include <cstring>

namespace {

// Holds the block locked for the life of one command's access.
class CBlockLock {
 public:
  // Uses the block at once, so each command tests Registers for null before it makes one.
  explicit CBlockLock(CRegisterBlock& block) : Block(block) { Block.Lock(); }
  ~CBlockLock() { Block.Unlock(); }
  CBlockLock(const CBlockLock&) = delete;
  CBlockLock& operator=(const CBlockLock&) = delete;

 private:
  CRegisterBlock& Block;
};

}  // namespace

bool CRegisterKhepera::ReadReply(char*, std::size_t) { return false; }

bool CRegisterKhepera::ConfigureSpeedController(std::int32_t, std::int32_t, std::int32_t) {
  return false;
}

// Needs no block, so it succeeds even when unbound.
bool CRegisterKhepera::ReadVersion(float* x, float* y) {
  *x = 0.0f;
  *y = 0.0f;
  return true;
}

bool CRegisterKhepera::SetPositionTarget(std::int32_t left, std::int32_t right) {
  if (Registers == nullptr) return false;
  CBlockLock lock(*Registers);
  Registers->PositionTarget[0] = left;
  Registers->PositionTarget[1] = right;
  Registers->Mode = MODE_POSITION;
  return true;
}

bool CRegisterKhepera::ReadSpeed(std::int32_t* left, std::int32_t* right) {
  if (Registers == nullptr) return false;
  CBlockLock lock(*Registers);
  *left = Registers->Speed[0];
  *right = Registers->Speed[1];
  return true;
}

bool CRegisterKhepera::ConfigurePositionController(std::int32_t, std::int32_t, std::int32_t) {
  return false;
}

bool CRegisterKhepera::SetPositionCounter(std::int32_t left, std::int32_t right) {
  if (Registers == nullptr) return false;
  CBlockLock lock(*Registers);
  Registers->PositionCounter[0] = left;
  Registers->PositionCounter[1] = right;
  // This also ends a drive towards a target: the robot stands until SetSpeed or SetPositionTarget
  // selects a driving mode again.
  Registers->Mode = MODE_COUNTER;
  return true;
}

bool CRegisterKhepera::ReadPosition(std::int32_t* left, std::int32_t* right) {
  if (Registers == nullptr) return false;
  CBlockLock lock(*Registers);
  *left = Registers->PositionCounter[0];
  *right = Registers->PositionCounter[1];
  return true;
}

bool CRegisterKhepera::ReadAnalog(std::int32_t channel, std::int32_t* value) {
  // Without this check channel 6 would read on into MaxSpeed, which follows Analog in the block.
  if (channel < 0 || channel >= CRegisterBlock::kAnalogChannels) return false;
  if (Registers == nullptr) return false;
  CBlockLock lock(*Registers);
  *value = Registers->Analog[channel];
  return true;
}

bool CRegisterKhepera::ConfigureSpeedProfile(std::int32_t maxSpeedLeft,
                                             std::int32_t accelerationLeft,
                                             std::int32_t maxSpeedRight,
                                             std::int32_t accelerationRight) {
  if (Registers == nullptr) return false;
  CBlockLock lock(*Registers);
  Registers->MaxSpeed[0] = maxSpeedLeft;
  Registers->MaxSpeed[1] = maxSpeedRight;
  Registers->Acceleration[0] = accelerationLeft;
  Registers->Acceleration[1] = accelerationRight;
  // The Speed registers keep their values, but a step does not drive by them until SetSpeed sets
  // MODE_SPEED again.
  Registers->Mode = MODE_PROFILE;
  return true;
}

// Words 0 and 2 and a fixed 0 come first, then words 1 and 3 and a fixed 0, so a freshly reset
// block answers 1, 0, 0, 1, 0, 0.
bool CRegisterKhepera::ReadMotionStatus(std::int32_t* s1, std::int32_t* s2, std::int32_t* s3,
                                        std::int32_t* s4, std::int32_t* s5, std::int32_t* s6) {
  if (Registers == nullptr) return false;
  CBlockLock lock(*Registers);
  *s1 = Registers->MotionStatus[0];
  *s2 = Registers->MotionStatus[2];
  *s3 = 0;
  *s4 = Registers->MotionStatus[1];
  *s5 = Registers->MotionStatus[3];
  *s6 = 0;
  return true;
}

bool CRegisterKhepera::SetLed(std::int32_t led, std::int32_t action) {
  // LED 2 would otherwise write over Mode, the register right after Led.
  if (led < 0 || led >= CRegisterBlock::kLeds) return false;
  if (Registers == nullptr) return false;
  CBlockLock lock(*Registers);
  Registers->Led[led] = action;
  Registers->Mode = MODE_LED;
  return true;
}

bool CRegisterKhepera::ReadAmbient(std::int32_t* values) {
  if (Registers == nullptr) return false;
  CBlockLock lock(*Registers);
  // Copies all eight readings, so the caller's array needs room for eight.
  std::memcpy(values, Registers->Ambient, sizeof Registers->Ambient);
  return true;
}

bool CRegisterKhepera::SetPwm(std::int32_t, std::int32_t) { return false; }

bool CRegisterKhepera::SendTurretMessage(std::int32_t, const char*, char*, std::size_t) {
  return false;
}

bool CRegisterKhepera::ReadExtensionBus(std::int32_t, std::int32_t*) { return false; }

bool CRegisterKhepera::WriteExtensionBus(std::int32_t, std::int32_t) { return false; }
