// trivane-sim's entry point: the simulation host's command line. The program
// links no Qt: the commands with windows come from the window module and the
// pictures from the picture module, each loaded when first needed.
#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Commands.h"
#include "DriveCommand.h"
#include "HostModule.h"
#include "OpenFiles.h"

namespace {

using Args = std::vector<std::string>;

// The window module's commands, loading it the first time; null after a
// message when it cannot be loaded.
const CSuppliedCommands* WindowCommands(std::FILE* err) {
  static const CSuppliedCommands* commands = nullptr;
  if (commands) return commands;
  std::string error;
  auto entry = reinterpret_cast<WindowCommandsFn>(
      HostModuleSymbol("trivane-window.so", kWindowCommandsExport, error));
  if (entry) commands = entry();
  if (entry && !commands) error = "trivane-window.so: no commands";
  if (!commands) std::fprintf(err, "trivane-sim: %s\n", error.c_str());
  return commands;
}

int Gui(const Args& args, std::FILE* out, std::FILE* err) {
  const CSuppliedCommands* c = WindowCommands(err);
  return c ? c->Gui(args, out, err) : 1;
}
int Replay(const Args& args, std::FILE* out, std::FILE* err) {
  const CSuppliedCommands* c = WindowCommands(err);
  return c ? c->Replay(args, out, err) : 1;
}
int Serve(const Args& args, std::FILE* out, std::FILE* err) {
  const CSuppliedCommands* c = WindowCommands(err);
  return c ? c->Serve(args, out, err) : 1;
}

bool Unset(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr || *value == '\0';
}

}  // namespace

int main(int argc, char** argv) {
  // Before any plug-in loads: without a display, the window and the plug-ins'
  // windows are made on the offscreen platform (winkit's rule, kept here
  // without linking it).
  if (Unset("QT_QPA_PLATFORM") && Unset("DISPLAY") && Unset("WAYLAND_DISPLAY"))
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  // A world of many robots holds a folder open for each.
  RaiseOpenFileLimit();
  SupplyCommands({&Gui, &Replay, &Serve, &DriveCommand});
  if (argc > 0 && argv[0] != nullptr) SetInvokedProgram(argv[0]);
  const std::vector<std::string> args(argv + 1, argv + argc);
  const int status = FinishOutput(MainCommand(args, stdout, stderr), stdout, stderr);
  // What the command freed goes back to the system before the libraries'
  // exit code runs: that code is paged in as the process ends, which makes
  // the end the run's peak.
  malloc_trim(0);
  return status;
}
