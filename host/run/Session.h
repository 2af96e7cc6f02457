// What a run or a window needs before it starts: the world, loaded and
// checked, and each robot's plug-in library, resolved to an absolute path
// and opened, so that every load error is known before anything is created.
#pragma once

#include <string>
#include <vector>

#include "Experiment.h"
#include "PluginLoader.h"
#include "Simulation.h"
#include "World.h"

struct CSession {
  CWorld World;
  std::string WorldLabel;                // the file's path, or "default (built-in)"
  std::vector<std::string> PluginPaths;  // one per robot
  std::string PluginLabel;               // short name or file stem, for folder names
  CPluginModules Modules;                // each library opened once for all its robots
};

// Loads the world (the built-in one when worldFile is empty) and resolves
// the plug-ins: a robot's own entry (relative to the world file's folder),
// else `plugin`, else umbra. Opens each library once to check its export.
bool PrepareSession(const std::string& worldFile, const std::string& plugin, CSession& session,
                    std::string& error);

// The configuration variables one robot's object was created with, and
// those of them it did not take up.
struct CRobotConfig {
  CVariableList Given;
  std::vector<std::string> Ignored;
};

// The ignored variables of each robot, in robot order.
std::vector<std::vector<std::string>> IgnoredByRobot(const std::vector<CRobotConfig>& configs);

// The folder each robot's plug-in works in: with one robot (or no runDir)
// runDir itself, with several runDir/robot-0, runDir/robot-1, ...
std::vector<std::string> RobotFolders(const CSession& session, const std::string& runDir);

// Creates one object per robot (in the current directory, or with several
// robots and a runDir in each robot's own folder: the learning plug-ins
// write their files where they work) and adds the robots to sim, which owns
// the objects. With an absolute runDir each object is told its folder
// (TRIVANE_FOLDER; with one robot runDir, which must then be the current
// directory); sim runs in its folder each one that did not take it up. Each object is created with
// its robot's variables of `experiment` (none without one) set, and no other configuration
// variable; `configs`, when given, receives what each object was given and ignored. On failure the
// robots added so far stay in sim.
bool CreateRobots(CSession& session, CSimulation& sim, std::string& error,
                  const CExperiment* experiment = nullptr,
                  std::vector<CRobotConfig>* configs = nullptr, const std::string& runDir = "");
