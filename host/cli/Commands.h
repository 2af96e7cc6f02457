// trivane-sim's commands: dispatch on the first argument, each command
// returning the program's exit code.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

int MainCommand(const std::vector<std::string>& args, std::FILE* out, std::FILE* err);

// Flushes what a command wrote to out. A write that failed (a full disk, a
// closed pipe) is reported on err and makes a successful command exit 1;
// returns the exit code.
int FinishOutput(int status, std::FILE* out, std::FILE* err);
int InfoCommand(const std::vector<std::string>& args, std::FILE* out, std::FILE* err);
int WorldCommand(const std::vector<std::string>& args, std::FILE* out, std::FILE* err);
int PlotCommand(const std::vector<std::string>& args, std::FILE* out, std::FILE* err);

// The window command, supplied by the window target when it is built.
using GuiCommandFn = int (*)(const std::vector<std::string>& args, std::FILE* out, std::FILE* err);
void SetGuiCommand(GuiCommandFn command);
// The serve command (a simulated robot on a serial line), supplied by its target.
void SetServeCommand(GuiCommandFn command);
// The replay command (a recorded run in the window), supplied by the window target.
void SetReplayCommand(GuiCommandFn command);
