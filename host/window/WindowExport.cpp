// The window module's one export: the commands that need Qt Widgets (the
// window, a recorded run in the window, a simulated robot on a serial line
// with its optional window), which trivane-sim loads when one is asked for.
#include "Commands.h"
#include "GuiApplication.h"
#include "GuiCommand.h"
#include "PictureExport.h"
#include "PictureModule.h"
#include "ReplayCommand.h"
#include "ServeRun.h"

extern "C" __attribute__((visibility("default"))) const CSuppliedCommands* TrivaneWindowCommands() {
  QuietQtNotes();
  // The window and serve draw with the pictures linked here: no second module.
  SupplyPictureCalls(TrivanePictureCalls());
  static const CSuppliedCommands commands{&GuiCommand, &ReplayCommand, &ServeCommand, nullptr};
  return &commands;
}
