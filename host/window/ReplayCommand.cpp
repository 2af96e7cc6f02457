/*
 * Plays back a recorded run in a window, or writes one picture or a video of it and exits.
 * Arguments and recording are checked before Qt starts, so mistakes are reported without a
 * display. The loaded run is moved into the window, and from then on its trace is reached through
 * the window.
 */
#include "ReplayCommand.h"

#include <QImage>

#include "Application.h"
#include "CommandLine.h"
#include "GuiApplication.h"
#include "ReplayVideo.h"
#include "ReplayWindow.h"
#include "WindowParts.h"

namespace {

int Usage(std::FILE* err, const std::string& problem) {
  std::fprintf(err, "trivane-sim replay: %s\nTry 'trivane-sim replay --help'.\n", problem.c_str());
  return 2;
}

int SaveScreenshot(CReplayWindow& window, const CReplayOptions& o, std::FILE* out, std::FILE* err) {
  const CRecordedTrace& t = window.Run().Trace;
  // A negative At means that no tick was asked for, which shows the first frame.
  window.ShowFrame(o.At >= 0 ? t.FrameOf(static_cast<std::uint64_t>(o.At)) : 0);
  const QImage image = window.Snapshot();
  if (!image.save(QString::fromStdString(o.Screenshot), "PNG")) {
    std::fprintf(err, "trivane-sim: %s: cannot write the screenshot\n", o.Screenshot.c_str());
    return 1;
  }
  // Reports the tick of the frame really shown, which can differ from the one asked for, as when
  // that lies past the end of the trace.
  const unsigned long long tick = t.Frames() ? t.TickAt(window.Frame()) : 0;
  std::fprintf(out, "screenshot at tick %llu: %s\n", tick, o.Screenshot.c_str());
  return 0;
}

}  // namespace

int ReplayCommand(const std::vector<std::string>& args, std::FILE* out, std::FILE* err) {
  // Looked for before parsing, so help is printed even if other arguments are wrong.
  for (const std::string& a : args)
    if (a == "--help" || a == "-h") return std::fputs(kReplayHelp, out), 0;
  CReplayOptions o;
  if (const std::string problem = ParseReplayOptions(args, o); !problem.empty())
    return Usage(err, problem);
  CRecordedRun run;
  std::string error;
  if (!LoadRecordedRun(o.Folder, run, error)) {
    std::fprintf(err, "trivane-sim: %s\n", error.c_str());
    return 1;
  }
  // The sign is tested before the cast, which would turn -1 into a huge tick, and an empty trace
  // has no last frame to compare with.
  if (o.At >= 0 && run.Trace.Frames() > 0 &&
      static_cast<std::uint64_t>(o.At) > run.Trace.TickAt(run.Trace.Frames() - 1))
    std::fprintf(err, "trivane-sim: the trace ends at tick %llu; showing that tick\n",
                 static_cast<unsigned long long>(run.Trace.TickAt(run.Trace.Frames() - 1)));
  if (o.Screenshot.empty() && o.Video.empty() &&
      UnseenWindow("replay", "--screenshot PNG --at TICK", err))
    return 1;
  static int argc = 1;
  static char name[] = "trivane-sim";
  static char* argv[] = {name, nullptr};
  CApplication app(argc, argv);
  CReplayWindow window(std::move(run));
  window.show();
  if (!o.Screenshot.empty()) return SaveScreenshot(window, o, out, err);
  if (!o.Video.empty()) return WriteReplayVideo(window, o.Video, o.Speed, o.Fps, out, err);
  return app.Exec();
}
