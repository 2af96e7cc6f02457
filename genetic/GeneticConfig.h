// The genetic plug-in object as the host's configuration asks for it: its
// generator's seed, its clock, its parameters and the individual files it
// loads at once or saves when it is released (see PluginConfig.h).
#pragma once

#include <vector>

#include "ParameterRules.h"
#include "PluginConfig.h"

class CGeneticRobot;

// Stores each setting, in order, where the control panel's Apply would.
// Individuals takes effect at once, so the first generation has that size.
void ApplyGeneticParameters(CGeneticRobot& robot, const std::vector<CParameterSetting>& settings);

// TRIVANE_LOAD_ALL, then TRIVANE_LOAD_ONE, as the panel's "Load in All
// Individuals" and "Load in one Individual" do; false when a file could not
// be read whole (nothing is copied then).
bool LoadIndividuals(CGeneticRobot& robot, const CPluginConfig& config);

// A new object configured by config, or null without memory; `used` receives
// the names of the variables it took up.
CGeneticRobot* CreateConfiguredRobot(const CPluginConfig& config, CUsedVariables& used);
