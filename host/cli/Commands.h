// trivane-sim's commands: dispatch on the first argument, each command
// returning the program's exit code.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

// The program as it was invoked (argv[0]), for the commands it suggests.
void SetInvokedProgram(const std::string& invoked);

int MainCommand(const std::vector<std::string>& args, std::FILE* out, std::FILE* err);

// Flushes what a command wrote to out. A write that failed (a full disk, a
// closed pipe) is reported on err and makes a successful command exit 1;
// returns the exit code.
int FinishOutput(int status, std::FILE* out, std::FILE* err);
int InfoCommand(const std::vector<std::string>& args, std::FILE* out, std::FILE* err);
int WorldCommand(const std::vector<std::string>& args, std::FILE* out, std::FILE* err);
int PlotCommand(const std::vector<std::string>& args, std::FILE* out, std::FILE* err);

// The commands of the libraries built on this one, which the program supplies
// before MainCommand: the window (gui), a recorded run in the window (replay)
// and a simulated robot on a serial line (serve), and a plug-in driving a
// robot on a serial line (drive). One not supplied is refused with a message.
using CommandFn = int (*)(const std::vector<std::string>& args, std::FILE* out, std::FILE* err);
struct CSuppliedCommands {
  CommandFn Gui = nullptr;
  CommandFn Replay = nullptr;
  CommandFn Serve = nullptr;
  CommandFn Drive = nullptr;
};
void SupplyCommands(const CSuppliedCommands& commands);

// The window module's one export, which supplies the three:
// extern "C" const CSuppliedCommands* TrivaneWindowCommands().
inline constexpr const char* kWindowCommandsExport = "TrivaneWindowCommands";
using WindowCommandsFn = const CSuppliedCommands* (*)();
