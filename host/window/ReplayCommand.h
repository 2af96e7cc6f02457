// `trivane-sim replay RUN_FOLDER [--screenshot PNG --at TICK]`: a recorded
// run played back in a window, or one tick of it saved as a picture.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

int ReplayCommand(const std::vector<std::string>& args, std::FILE* out, std::FILE* err);
