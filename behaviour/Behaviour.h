// The reactive obstacle-avoidance behaviour: three free functions over any
// command set that offers ConfigureSpeedProfile, ReadProximity, SetSpeed and the
// behaviour state pointer (the serial CKhepera, the simulated CRegisterKhepera).
#pragma once

#include <concepts>
#include <cstdint>
#include <new>

// What the behaviour needs of a command set. ReadProximity may take either an
// int32_t* or an int32_t (&)[8]; the results of the commands are booleans.
template <class TCommandSet>
concept BehaviourCommandSet = requires(TCommandSet& k, std::int32_t (&values)[8], std::int32_t* p) {
  k.ConfigureSpeedProfile(std::int32_t{}, std::int32_t{}, std::int32_t{}, std::int32_t{});
  { k.ReadProximity(values) } -> std::convertible_to<bool>;
  { k.SetSpeed(std::int32_t{}, std::int32_t{}) } -> std::convertible_to<bool>;
  k.SetBehaviourState(p);
  { k.GetBehaviourState() } -> std::convertible_to<std::int32_t*>;
};

// The reading at which a wheel stands still, and the wheel speed at a reading of 0.
inline constexpr std::int32_t kNeutralReading = 512;
inline constexpr std::int32_t SpeedScale = 50;

// Speed of one wheel for the proximity reading of the sensor that steers it:
// (512 - reading) * 50 / 512 in double precision, truncated toward zero. The
// product and quotient are exact, so only the truncation rounds.
inline std::int32_t BehaviourWheelSpeed(std::int32_t reading) {
  const double speed = (static_cast<double>(kNeutralReading) - static_cast<double>(reading)) *
                       static_cast<double>(SpeedScale) / static_cast<double>(kNeutralReading);
  return static_cast<std::int32_t>(speed);
}

// Configures the speed controllers (60 and 10 for both wheels; the result is
// not looked at) and hands the command set a new state word holding 0.
template <BehaviourCommandSet TCommandSet>
void BehaviourInit(TCommandSet& k) {
  k.ConfigureSpeedProfile(60, 10, 60, 10);
  k.SetBehaviourState(new (std::nothrow) std::int32_t(0));
}

// One sense-and-act cycle: sensor 4 steers the left wheel, sensor 1 the right.
// A failed ReadProximity leaves slots undefined, so the wheels keep their last
// speeds for this step and the step reports false. Otherwise gives SetSpeed's result.
template <BehaviourCommandSet TCommandSet>
bool BehaviourStep(TCommandSet& k) {
  std::int32_t* state = k.GetBehaviourState();
  if (state != nullptr && *state == 0) *state = 1;
  std::int32_t s[8] = {0, 0, 0, 0, 0, 0, 0, 0};
  if (!k.ReadProximity(s)) return false;
  const std::int32_t left = BehaviourWheelSpeed(s[4]);
  const std::int32_t right = BehaviourWheelSpeed(s[1]);
  return k.SetSpeed(left, right);
}

// Detaches the state word from the command set and frees it.
template <BehaviourCommandSet TCommandSet>
void BehaviourDone(TCommandSet& k) {
  std::int32_t* state = k.GetBehaviourState();
  k.SetBehaviourState(nullptr);
  delete state;
}
