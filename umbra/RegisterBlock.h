// The simulated Khepera's state: 39 32-bit registers holding what the robot
// measures, what it has been told and which kind of command changed it last.
#pragma once

#include <cstdint>

// Which of the five state-changing commands ran last.
enum : std::int32_t {
  MODE_SPEED = 0,     // SetSpeed: drive with the speed registers
  MODE_POSITION = 1,  // SetPositionTarget: drive towards the targets
  MODE_COUNTER = 2,   // SetPositionCounter: no motion
  MODE_PROFILE = 3,   // ConfigureSpeedProfile: no motion
  MODE_LED = 4,       // SetLed: no motion
};

class CRegisterBlock {
 public:
  static constexpr int kSensors = 8;
  static constexpr int kAnalogChannels = 6;
  static constexpr int kLeds = 2;
  static constexpr int kWords = 39;

  CRegisterBlock() { Reset(); }

  // Every register to its start value: maximum speeds 127, the first two
  // motion status words 1, everything else 0 (Mode is then MODE_SPEED).
  void Reset();
  // Bracket every access. The host calls on one thread, so they do nothing;
  // a lock put here must let its holder take it again.
  void Lock() {}
  void Unlock() {}

  // Register by word index 0 to 38, in the block's own order.
  std::int32_t Word(int index) const;

  std::int32_t Proximity[kSensors];
  std::int32_t Ambient[kSensors];
  std::int32_t Speed[2];
  std::int32_t PositionTarget[2];
  std::int32_t PositionCounter[2];
  std::int32_t Analog[kAnalogChannels];
  std::int32_t MaxSpeed[2];
  std::int32_t Acceleration[2];
  std::int32_t MotionStatus[4];
  std::int32_t Led[kLeds];
  std::int32_t Mode;
};

static_assert(sizeof(CRegisterBlock) == CRegisterBlock::kWords * sizeof(std::int32_t));
