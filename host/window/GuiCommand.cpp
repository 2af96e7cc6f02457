/*
 * Runs the gui command from its arguments to an exit status: 2 for bad arguments, 1 for a failed
 * set-up or screenshot, otherwise what the plug-in's fault or the event loop yields. The session
 * and experiment are checked before any window exists, so those errors need no display. The window
 * then loads the world and plug-in itself and either runs a number of ticks for a picture or
 * enters the event loop.
 */
#include "GuiCommand.h"

#include <QApplication>
#include <QImage>
#include <cstdlib>
#include <string>

#include "Application.h"
#include "CommandLine.h"
#include "ExitCode.h"
#include "GuiApplication.h"
#include "PluginCheck.h"
#include "SimWindow.h"
#include "WindowParts.h"
#include "WorkingDirectory.h"

int GuiCommand(const std::vector<std::string>& args, std::FILE* out, std::FILE* err) {
  CGuiOptions options;
  bool help = false;
  std::string error;
  if (!ParseGuiOptions(args, options, help, error)) {
    std::fprintf(err, "trivane-sim gui: %s\nTry 'trivane-sim gui --help'.\n", error.c_str());
    return 2;
  }
  if (help) return std::fputs(kGuiHelp, out), 0;
  CExperiment experiment;
  // The world and the plug-ins as the window will load them, asked first
  // what they take of the experiment.
  CSession session;
  // The order matters: the second check reads the session that the first one fills, and is skipped
  // if that fails. Either one leaves its reason in `error`.
  if (!PrepareSession(options.WorldFile, options.Plugin, session, error) ||
      !CheckSessionExperiment(options.Experiment, session, experiment, error)) {
    std::fprintf(err, "trivane-sim: %s\n", error.c_str());
    return 1;
  }
  experiment.GenerationLog = options.Experiment.Any();
  // Has to come before the application object, because Qt chooses its platform plug-in when that
  // is constructed.
  winkit::UseOffscreenWithoutDisplay();
  // Without a screen the window would run unseen for ever.
  if (options.Screenshot.empty() &&
      UnseenWindow("gui", "--screenshot PNG --ticks N, or trivane-sim run", err))
    return 1;
  // The window works in its run folder; the screenshot's path is relative
  // to where the program started.
  CWorkingDirectory started;
  const std::string& cwd = started.Original();
  // Qt keeps references to argc and argv for as long as the application lives, so they are static.
  // Only the program name is passed on; Qt sees none of the user's arguments.
  static int argc = 1;
  static char name[] = "trivane-sim";
  static char* argv[] = {name, nullptr};
  CApplication app(argc, argv);
  int status = 0;
  {
    // The inner block destroys the window before `app`, since a widget must not outlive the
    // application object.
    CSimWindow window(options);
    window.SetExperiment(experiment);
    const bool loaded = window.Load(options.WorldFile, options.Plugin, error);
    for (const std::string& note : window.ConfigNotes())
      std::fprintf(err, "trivane-sim: %s\n", note.c_str());
    if (!loaded) {
      std::fprintf(err, "trivane-sim: %s\n", error.c_str());
      status = 1;
    } else if (!options.Screenshot.empty()) {
      window.show();
      window.RunTicks(options.Ticks);
      // A fault does not stop the picture: it is still saved, and the status tells of the fault
      // unless saving fails too.
      if (!window.PluginFault().empty()) {
        std::fprintf(err, "trivane-sim: %s\n", window.PluginFault().c_str());
        status = ExitCode(window.RunStatus());
      }
      const QImage image = window.Snapshot();
      const std::string path = options.Screenshot[0] == '/' || cwd.empty()
                                   ? options.Screenshot
                                   : cwd + "/" + options.Screenshot;
      // The tick count and the picture are taken before ReleaseAll lets the objects go. The
      // folder's name is asked for last, so that it reflects whether an empty folder was dropped.
      const unsigned long long ticks = window.Simulation()->Ticks();
      window.ReleaseAll();
      window.DropEmptyRunFolder();
      const std::string folder = window.RunFolder().empty()
                                     ? std::string("none (nothing was written into it)")
                                     : window.RunFolder();
      if (!image.save(QString::fromStdString(path), "PNG")) {
        std::fprintf(err, "trivane-sim: %s: cannot write the screenshot\n", path.c_str());
        status = 1;
      } else {
        std::fprintf(out, "screenshot after %llu ticks: %s\nrun folder: %s\n", ticks, path.c_str(),
                     folder.c_str());
      }
    } else {
      window.show();
      status = app.Exec();
    }
  }
  return status;
}
