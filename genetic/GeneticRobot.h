// The learning-robot plug-in object: drives the robot with the network of the
// individual under evaluation, ends runs on collision, leaving the arena, time
// out or kill, sends the robot back to the start and reports each generation.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "Clock.h"
#include "Random.h"
#include "RecurrentNet.h"
#include "RobotPopulation.h"
#include "TrivaneDefaults.h"

class CControlPanelDlg;

class CGeneticRobot final : public CTrivaneDefaults {
 public:
  static constexpr const char* kName = "Brutgarten";
  static constexpr const char* kVersion = "1.0";
  static constexpr const char* kAuthor = "Kolbrixen";
  static constexpr const char* kDescription = "Roboter, mit Genetischem Lernalgorithmus.";

  // Below this sensor distance the robot has collided.
  static constexpr double kCollisionDistance = 0.05;
  // Beyond this coordinate the robot has left the arena.
  static constexpr double kArenaLimit = 10.0;
  // A wheel at full output covers this many world units a second.
  static constexpr double kWheelFactor = 10.0;

  // Reads wall-clock seconds from clock, which must outlive the object (or be
  // handed to OwnedClock); the generator starts from seed; the logs go into
  // folder (empty: the current directory).
  explicit CGeneticRobot(CClock& clock = CClock::System(), std::uint32_t seed = 1,
                         const std::string& folder = "");
  // A new object, or null when any of its allocations fails (the members
  // allocate without throwing and stay empty, or throw std::bad_alloc).
  static CGeneticRobot* Create(CClock& clock = CClock::System(), std::uint32_t seed = 1,
                               const std::string& folder = "");
  CGeneticRobot(const CGeneticRobot&) = delete;
  CGeneticRobot& operator=(const CGeneticRobot&) = delete;
  // Closes an open panel, then releases the population and the network.
  ~CGeneticRobot();

  const char* GetName() override { return kName; }
  const char* GetVersion() override { return kVersion; }
  const char* GetAuthor() override { return kAuthor; }
  const char* GetDescription() override { return kDescription; }
  void SetSensors(SensorRecord* sensors, int count) override;
  void SetBody(BodyRecord* body) override { Body = body; }
  void Step(int ms) override;
  double GetMoveX() override { return PoseDelta[0]; }
  double GetMoveY() override { return PoseDelta[1]; }
  double GetMoveZ() override { return PoseDelta[2]; }
  double GetTurnX() override { return PoseDelta[3]; }
  double GetTurnY() override { return PoseDelta[4]; }
  double GetTurnZ() override { return PoseDelta[5]; }
  void ShowPanel() override;
  void Release() override;

  // One controller tick after the motion: 1 when it ended a run, else 0.
  int ControlTick();
  // Whether the network, the population and every member's genome were allocated.
  bool IsComplete() const;

  // Kept ahead of the population, which draws from it.
  CRandom Random;
  CClock* Clock;
  // A clock made for this object alone (a simulated one), or null.
  std::unique_ptr<CClock> OwnedClock;
  // Where Release writes the best member's individual file; empty: nowhere.
  std::string SaveBestOnRelease;

  double PoseDelta[6] = {0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
  int SensorCount = 0;
  SensorRecord* Sensors = nullptr;
  BodyRecord* Body = nullptr;
  CRecurrentNet Net;
  CRobotPopulation Population;
  CControlPanelDlg* ControlPanel = nullptr;
  std::int64_t GenerationStartTime = 0;
  bool PingOnGeneration = true;
  bool KillRequested = false;
  double WheelSpeed[2] = {0.0, 1.0};
  std::string LogName;
  std::string Folder;  // where the logs go; empty: the current directory

 private:
  void Move(double dt);
  bool RunIsOver() const;
  void RecordControl();
  void EndRun();
  void ReportGeneration();
};
