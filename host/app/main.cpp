// trivane-sim's entry point: the simulation host's command line.
#include <cstdio>
#include <string>
#include <vector>

#include "Commands.h"
#include "GuiApplication.h"
#ifdef TRIVANE_HAVE_WINDOW
#include "GuiCommand.h"
#endif
#ifdef TRIVANE_HAVE_SERVE
#include "ServeRun.h"
#endif

int main(int argc, char** argv) {
  // Before any plug-in loads: without a display, the window and the plug-ins'
  // windows are made on the offscreen platform.
  SelectPlatformForDisplay();
  QuietQtNotes();
#ifdef TRIVANE_HAVE_WINDOW
  SetGuiCommand(&GuiCommand);
#endif
#ifdef TRIVANE_HAVE_SERVE
  SetServeCommand(&ServeCommand);
#endif
  std::vector<std::string> args(argv + 1, argv + argc);
  return FinishOutput(MainCommand(args, stdout, stderr), stdout, stderr);
}
