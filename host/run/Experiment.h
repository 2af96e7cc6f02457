// The options that make a run repeatable and varied: the seed, the clock,
// the genetic plug-in's parameters and its individual files. They reach each
// robot's plug-in object as TRIVANE_* variables around its creation.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "OptionTable.h"
#include "ParameterRules.h"
#include "PluginConfig.h"
#include "PluginEnvironment.h"

struct CExperimentOptions {
  bool SeedGiven = false;
  std::uint32_t Seed = 0;
  bool ClockGiven = false;
  CClockSetting Clock;
  std::vector<std::string> Params;  // NAME=VALUE, as given
  std::string LoadOne;
  std::string LoadAll;
  std::string SaveBest;

  // Whether any of these options was given.
  bool Any() const;
};

// Adds --seed, --clock, --param, --load-one, --load-all and --save-best, with
// their help lines, to a command's table; they fill options.
void AddExperimentOptions(COptionTable& table, CExperimentOptions& options);

// An experiment's options, checked: the parameters by the control panel's
// rules, the files to load readable, paths made absolute (the plug-ins work
// in the run folder).
struct CExperiment {
  CExperimentOptions Options;
  std::vector<CParameterSetting> Params;
  CClockSetting Clock;         // in force: System when neither a seed nor a clock was given
  bool GenerationLog = false;  // ask the plug-ins that keep no log by default for one

  // The variables for robot `robot`'s object: seed + robot index (modulo 2^32).
  CVariableList Variables(std::size_t robot) const;
  // The seed of robot 0, or false without a seed.
  bool HasSeed() const { return Options.SeedGiven; }
};

// Where robot `robot`'s object saves its best individual: the path itself
// for robot 0, "best-2.csv" beside "best.csv" for robot 2.
std::string RobotSaveBestPath(const std::string& path, std::size_t robot);

// What robot `robot`'s plug-in (called `name`) made of its variables, from
// the variables each robot's plug-in ignored: a note naming them (empty when
// none worth saying), or false with an error when no robot's plug-in loaded
// an individual file it was given (a plug-in that does not load individual
// files beside one that does only gets the note).
bool ReviewIgnored(const CExperiment& experiment, std::size_t robot, const std::string& name,
                   const std::vector<std::vector<std::string>>& ignoredByRobot, std::string& note,
                   std::string& error);

// False with the message to print (exit 1) when a parameter or a file is bad.
// The parameters are checked by the genetic plug-in's rules, unless
// hostRules is false: then each needs only to be NAME=VALUE, and the
// plug-ins check them (see CheckRobotPlugins).
bool CheckExperiment(const CExperimentOptions& options, CExperiment& experiment, std::string& error,
                     bool hostRules = true);
