// trivane-sim's entry point: the simulation host's command line.
#include <cstdio>
#include <string>
#include <vector>

#include "Application.h"
#include "Commands.h"
#include "GuiApplication.h"
#include "GuiCommand.h"
#include "ReplayCommand.h"
#include "ServeRun.h"

int main(int argc, char** argv) {
  // Before any plug-in loads: without a display, the window and the plug-ins'
  // windows are made on the offscreen platform.
  winkit::UseOffscreenWithoutDisplay();
  QuietQtNotes();
  SupplyCommands({&GuiCommand, &ReplayCommand, &ServeCommand});
  std::vector<std::string> args(argv + 1, argv + argc);
  return FinishOutput(MainCommand(args, stdout, stderr), stdout, stderr);
}
