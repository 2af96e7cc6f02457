// `trivane-sim gui`: the simulation in a window, or with --screenshot a
// picture of the window after N ticks.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

int GuiCommand(const std::vector<std::string>& args, std::FILE* out, std::FILE* err);
