// trivane-sim's commands: dispatch on the first argument, each command
// returning the program's exit code.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

int MainCommand(const std::vector<std::string>& args, std::FILE* out, std::FILE* err);
int InfoCommand(const std::vector<std::string>& args, std::FILE* out, std::FILE* err);
int WorldCommand(const std::vector<std::string>& args, std::FILE* out, std::FILE* err);
int PlotCommand(const std::vector<std::string>& args, std::FILE* out, std::FILE* err);

// The window command, supplied by the window target when it is built.
using GuiCommandFn = int (*)(const std::vector<std::string>& args, std::FILE* out, std::FILE* err);
void SetGuiCommand(GuiCommandFn command);
