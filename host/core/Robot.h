// One simulated robot: the records lent to its plug-in, where it is in the
// world, and its counters.
#pragma once

#include <array>
#include <cstdint>
#include <limits>

#include "ObstacleIndex.h"
#include "PluginObject.h"
#include "SensorLayout.h"
#include "TrivaneInterface.h"
#include "Vec2.h"
#include "World.h"

enum ERobotEvent : std::uint32_t {
  kEventBump = 1,       // the move stopped at a contact
  kEventReturn = 2,     // the pose went back to all zeros
  kEventNonFinite = 4,  // the pose change was refused: not a finite number
};

// Whether a pose is the start: all six values zero, in the plug-in's frame.
inline bool AtStart(const BodyRecord& b) {
  return b.x == 0.0 && b.y == 0.0 && b.z == 0.0 && b.rotX == 0.0 && b.rotY == 0.0 && b.rotZ == 0.0;
}

// The records live at fixed addresses for the robot's whole life.
struct CRobot {
  std::array<SensorRecord, kSensorCount> Sensors{};
  BodyRecord Body{};  // the pose, the host's own
  // The pose as lent to the plug-in: a copy of Body, refreshed before each
  // Step and after each move, so that what a plug-in writes into it never
  // moves the robot.
  BodyRecord LentBody{};
  TrivaneInterface* Plugin = nullptr;  // the object driving it, owned or lent
  CRobotStart Start;
  CRotation StartRotation;  // start frame to world
  CVec2 Center;             // world position of the body's centre
  CRotation Heading;        // world heading
  double HeadingDegrees = std::numeric_limits<double>::quiet_NaN();  // what Heading is of
  std::uint32_t Index = 0;                         // its place in the simulation's list
  std::array<EObstacleKind, kSensorCount> Seen{};  // what each sensor's distance came from
  std::array<double, 6> Delta{};                   // the last pose change read from the plug-in
  std::uint32_t Events = 0;                        // ERobotEvent bits of the last tick
  double Travelled = 0.0;
  std::uint64_t Bumps = 0;
  std::uint64_t Returns = 0;
  // Returns that end a trial: the robot had left its start (a body radius
  // away, or turned 90 degrees) since the last one. A robot wiggling on the
  // spot lands on its start pose without ending one.
  std::uint64_t Trials = 0;
  bool LeftStart = false;
  std::uint64_t NonFinite = 0;
  // With several robots, the folder (an open descriptor) its plug-in works
  // in, when the plug-in did not take up the folder it was told: entered
  // before each of its calls. -1: none to enter.
  int Folder = -1;
  // Declared after the records, so that even a robot destroyed on its own
  // releases its object before them.
  CPluginObject Owned;
};
