// The plug-in object of DLL_Pelomar_Khepera1: trials of twenty individuals,
// each driving the robot with its network until it collides or grows old,
// and a generation change after every twentieth trial.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>

#include "Clock.h"
#include "NeuralNet.h"
#include "SurvivalLog.h"
#include "SurvivalPopulation.h"
#include "SurvivalRandom.h"
#include "TrivaneDefaults.h"

class CSurvivalDlg;

class CSurvivalPlugin final : public CTrivaneDefaults {
 public:
  // A sensor distance strictly below this is a collision.
  static constexpr double kCollisionDistance = 0.01;
  // A trial is over once the lifetime exceeds this (2000 living ticks).
  static constexpr int kOldestLifetime = 1999;
  static constexpr int kLastIndividual = 19;
  static constexpr double kTimeWeight = 0.0005;
  // Distance one unit of wheel speed covers in a tick: 0.01 in single precision, times 10.
  static constexpr double kTickFactor = static_cast<double>(0.01f) * 10.0;
  static constexpr int kPopulationSize = 20;
  static constexpr int kGenomeLength = 320;
  static constexpr int kGeneWidth = 16;

  // Seeds the generator from the given clock (the system clock unless a host
  // or a test gives one), or from seed when one is given.
  explicit CSurvivalPlugin(CClock& clock = CClock::System(),
                           std::optional<std::uint32_t> seed = std::nullopt);
  ~CSurvivalPlugin();
  CSurvivalPlugin(const CSurvivalPlugin&) = delete;
  CSurvivalPlugin& operator=(const CSurvivalPlugin&) = delete;

  const char* GetName() override;
  const char* GetVersion() override;
  const char* GetAuthor() override;
  const char* GetDescription() override;
  void SetSensors(SensorRecord* sensors, int count) override;
  void SetBody(BodyRecord* body) override;
  // One tick: a reset or a living tick, then ranking and the monitor's refresh.
  // A living tick whose outputs or pose change are not all finite numbers sets
  // both outputs to 0.0 and changes nothing of the pose.
  // Does nothing until both the sensors and the body are known.
  void Step(int ms) override;
  double GetMoveX() override;
  double GetMoveY() override;
  double GetMoveZ() override;
  double GetTurnX() override;
  double GetTurnY() override;
  double GetTurnZ() override;
  // Creates the monitor once, shows and refreshes it; nothing before the
  // sensors and the body are known.
  void ShowPanel() override;
  // Release is the default's, which ends nothing: the object stays usable
  // until its library is unloaded.

  // Writes a generation log from now on (its header at once), into folder
  // (empty: the current directory).
  void EnableGenerationLog(const std::string& folder = "") {
    Log.Open(Random.GetClock().Seconds(), folder);
  }

  // A clock made for this object alone (a simulated one), or null.
  std::unique_ptr<CClock> OwnedClock;
  CSurvivalLog Log;

  // The state below is read by the monitor.
  CSurvivalRandom Random;  // the object's own generator and clock
  double LeftWheelSpeed = 0.0;
  double RightWheelSpeed = 0.0;
  std::array<double, 6> PoseChange{};  // move x, y, z; turn x, y, z (degrees)
  CSurvivalDlg* Monitor = nullptr;     // owned; null until the first ShowPanel
  int Lifetime = 0;
  int CurrentIndividual = 0;
  int Generation = 1;
  double WayCompleted = 0.0;
  double BeeLineDistance = 0.0;
  CSurvivalPopulation Population;
  BodyRecord* Body = nullptr;
  std::array<double, 3> PreviousPosition{};
  CNeuralNet Network;
  SensorRecord* Sensors = nullptr;

 private:
  bool IsDead() const;
  void ResetTick();
  void LivingTick();
  // Whether both outputs and the six pose-change values are finite numbers.
  bool IsFiniteTick() const;
  // Outputs and wheel speeds 0.0, no pose change.
  void StopFeedback();
};
