// A robot's plug-in as the simulation drives it: the records it is lent,
// its calls through the crash net (CallPlugin), each made in the robot's
// folder when it has one.
#pragma once

#include <array>

#include "PluginCall.h"
#include "Robot.h"
#include "TrivaneInterface.h"

// Makes `plugin` the robot's and lends it the robot's records: SetSensors
// with the eight sensor records, SetBody with LentBody (a fresh copy of the
// pose).
void LendRecords(CRobot& robot, TrivaneInterface* plugin);

// Makes the robot's folder the current directory, when it has one.
void EnterRobotFolder(const CRobot& robot);

namespace robot_plugin_detail {

// One robot's calls of a tick: Step, then the six outputs into Out.
struct CStepCall {
  TrivaneInterface* Plugin;
  int Ms;
  std::array<double, 6>* Out;
};
void StepAndRead(void* context);

}  // namespace robot_plugin_detail

// One Step of `ms` milliseconds, the pose lent afresh first, then the six
// outputs read into `out` (moves x, y, z, turns x, y, z), in the robot's
// folder. Throws CPluginFault when the plug-in throws or crashes: call
// AbandonPlugin then.
inline void StepPlugin(CRobot& robot, int ms, std::array<double, 6>& out) {
  robot.LentBody = robot.Body;
  EnterRobotFolder(robot);
  robot_plugin_detail::CStepCall call{robot.Plugin, ms, &out};
  CallPlugin(robot_plugin_detail::StepAndRead, &call);
}

// After a fault in its plug-in the robot has none, and an object it owned
// is abandoned, not released (its state is unknown).
void AbandonPlugin(CRobot& robot);

// Releases the object the robot owns, in its folder; the robot keeps its
// pose and counters but has no plug-in. Nothing for a lent object.
void ReleaseOwnedPlugin(CRobot& robot);

// Gives the robot `folder` (an open descriptor, or -1 for none), closing the
// one it had.
void ReplaceRobotFolder(CRobot& robot, int folder);
