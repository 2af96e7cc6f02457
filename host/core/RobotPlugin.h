// A robot's plug-in as the simulation drives it: the records it is lent,
// its calls through the crash net (CallPlugin), each made in the robot's
// folder when it has one.
#pragma once

#include <array>

#include "Robot.h"
#include "TrivaneInterface.h"

// Makes `plugin` the robot's and lends it the robot's records: SetSensors
// with the eight sensor records, SetBody with LentBody (a fresh copy of the
// pose).
void LendRecords(CRobot& robot, TrivaneInterface* plugin);

// One Step of `ms` milliseconds, the pose lent afresh first, then the six
// outputs read into `out` (moves x, y, z, turns x, y, z), in the robot's
// folder. Throws CPluginFault when the plug-in throws or crashes: the robot
// then has no plug-in, and an object it owned is abandoned, not released
// (its state is unknown).
void StepPlugin(CRobot& robot, int ms, std::array<double, 6>& out);

// Releases the object the robot owns, in its folder; the robot keeps its
// pose and counters but has no plug-in. Nothing for a lent object.
void ReleaseOwnedPlugin(CRobot& robot);

// Makes the robot's folder the current directory, when it has one.
void EnterRobotFolder(const CRobot& robot);
// Gives the robot `folder` (an open descriptor, or -1 for none), closing the
// one it had.
void ReplaceRobotFolder(CRobot& robot, int folder);
