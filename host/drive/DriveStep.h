// One step of a drive, as the run's step source: the robot's readings over
// its line become the plug-in's records, the plug-in's Step runs through the
// crash net, and the pose change it asks for becomes the wheel speeds sent.
// The pose the plug-in sees is dead reckoning from the position counters.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <string>

#include "MotionStep.h"
#include "ProximityModel.h"
#include "RobotLine.h"
#include "Run.h"

// The speed profile a drive sets (J) and normalises by, as the behaviour's.
inline constexpr int kDriveMaxSpeed = 60;
inline constexpr int kDriveAcceleration = 10;

enum EDriveEvent : std::uint32_t {
  kDriveReturn = 1,  // the plug-in returned to the start: the pose estimate starts again
  kDriveLate = 2,    // the step took longer than its tick
  kDriveCut = 4,     // a wheel speed was cut to the profile's maximum
};

// What one step read, gave and sent.
struct CDriveRow {
  std::uint64_t Step = 0;
  double Time = 0.0;  // seconds from the drive's start to the step's
  std::array<std::int32_t, 8> Proximity{}, Ambient{};
  std::array<double, 8> Distance{}, Light{};
  BodyRecord Pose{};  // the estimate the plug-in saw
  int Left = 0, Right = 0;
  double Ms = 0.0;  // how long the step took
  std::uint32_t Events = 0;
};

class CDriveStep : public CStepSource {
 public:
  using Clock = std::chrono::steady_clock;

  CDriveStep(CRobotLine& line, motion::CProximityModel model, int tickMs);

  // Sets the speed profile and reads the counters the odometry starts from;
  // false with the line's message.
  bool Begin(std::string& error);
  // Times `count` exchanges of one step (N, O, H and D,0,0) with the robot
  // standing, adds the time the longer speed command and counters of a
  // driving step take at the rate the line showed, and returns the longest
  // in whole milliseconds, rounded up; 0 after a failure (error set).
  int MeasureTick(int count, std::string& error);
  void SetTick(int ms) { Tick = ms; }
  // Ends the drive, as finished, at this time (none: only a signal ends it).
  void SetDeadline(Clock::time_point end) {
    Deadline = end;
    HasDeadline = true;
  }
  void Start(Clock::time_point start) { Started = Next = start; }

  bool Step(CSimulation& sim, CRunStatus& status) override;
  std::uint64_t Steps() const override { return Done; }

  const CDriveRow& Last() const { return Row; }
  std::uint64_t LateSteps() const { return Late; }
  std::uint64_t Returns() const { return ReturnCount; }
  double Distance() const { return Travelled; }
  int TickMs() const { return Tick; }
  const BodyRecord& Pose() const { return Estimate; }
  double Seconds() const { return Elapsed; }

 private:
  // Reads N, O and H into the row, and the pose estimate forward; false with
  // a message.
  bool Sense(CRunStatus& status);
  // Waits for the step's start; false when a signal came meanwhile.
  bool WaitForStart(CRunStatus& status);

  CRobotLine& Line;
  motion::CProximityModel Model;
  int Tick;
  BodyRecord Estimate{};
  std::int32_t Counters[2] = {0, 0};
  CDriveRow Row;
  std::uint64_t Done = 0, Late = 0, ReturnCount = 0;
  double Travelled = 0.0, Elapsed = 0.0;
  Clock::time_point Started, Next, Deadline;
  bool HasDeadline = false;
};
