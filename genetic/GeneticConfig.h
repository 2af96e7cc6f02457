// The genetic plug-in object as the host's configuration asks for it: its
// generator's seed, its clock and its parameters (see PluginConfig.h).
#pragma once

#include <vector>

#include "ParameterRules.h"
#include "PluginConfig.h"

class CGeneticRobot;

// Stores each setting, in order, where the control panel's Apply would.
// Individuals takes effect at once, so the first generation has that size.
void ApplyGeneticParameters(CGeneticRobot& robot, const std::vector<CParameterSetting>& settings);

// A new object configured by config, or null without memory; `used` receives
// the names of the variables it took up.
CGeneticRobot* CreateConfiguredRobot(const CPluginConfig& config, std::vector<const char*>& used);
