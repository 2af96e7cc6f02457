#include "RunCommand.h"

#include <malloc.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>

#include "PluginCheck.h"
#include "Progress.h"
#include "RunSignals.h"
#include "SlowNote.h"

namespace fs = std::filesystem;

namespace {

std::string Fixed(double v, int digits) {
  char b[64];
  std::snprintf(b, sizeof b, "%.*f", digits, v);
  return b;
}

// The most obstacles a world may have for the pictures' libraries to be
// loaded while the run ticks.
constexpr std::size_t kLoadAheadParts = 2000;

// Progress on standard error every 256 ticks.
class CProgressObserver : public CRunObserver {
 public:
  CProgressObserver(CProgress& progress, const CGenerationCounter* generations)
      : Progress(progress), Generations(generations) {}
  bool AfterTick(const CSimulation& sim, CRunStatus&) override {
    if ((sim.Ticks() & 255) == 0) Progress.Update(Done(sim), sim.Ticks());
    return true;
  }
  double Done(const CSimulation& sim) const {
    return Generations ? static_cast<double>(Generations->Rows())
                       : static_cast<double>(sim.Ticks());
  }

 private:
  CProgress& Progress;
  const CGenerationCounter* Generations;
};

}  // namespace

int RunSimulation(const CRunOptions& o, std::FILE* out, std::FILE* err) {
  CHeadlessRun run(o, err);
  if (const int code = run.Prepare()) return code;
  // exit() inside a plug-in must not end the run as if it had finished.
  struct CWatching {
    explicit CWatching(CRun& r) : Run(r) { Run.WatchExit(true); }
    ~CWatching() { Run.WatchExit(false); }
    CRun& Run;
  } watching(run.Run());
  // From the objects' creation on, a signal ends the run after its tick with
  // its files written; a second one ends it at once.
  const CRunSignals endSignals;
  if (const int code = run.CreateRobots()) return code;
  run.Loop();
  const CRunReport report = run.Finish();
  errno = 0;
  PrintRunSummary(report, out);
  if (std::ferror(out)) {
    // Said here, while the reason is known; the summary is lost, not the run's files.
    std::fprintf(err, "trivane-sim: cannot write to standard output: %s\n",
                 std::strerror(errno ? errno : EIO));
    std::clearerr(out);
    return report.ExitStatus == 0 ? 1 : report.ExitStatus;
  }
  return report.ExitStatus;
}

CHeadlessRun::CHeadlessRun(const CRunOptions& options, std::FILE* err)
    : Options(options), Err(err), Session(Parts.Session()) {
  Parts.SetExitReport(this);
}

int CHeadlessRun::Prepare() {
  std::string error;
  // Bad parameters or files, and options the plug-ins would ignore, stop
  // the run before anything is made.
  if (!Parts.Prepare(Options.WorldFile, Options.Plugin, error) ||
      !CheckSessionExperiment(Options.Experiment, Session, Experiment, error)) {
    std::fprintf(Err, "trivane-sim: %s\n", error.c_str());
    return 1;
  }
  // Plug-ins that keep no generation log of their own write one for an
  // experiment or for --generations to count.
  Experiment.GenerationLog = Options.Experiment.Any() || Options.Limit == ELimit::Generations;
  StartTime = UtcNow();
  if (!Parts.ClaimFolder(Options.OutDir, Session.PluginLabel, Options.Force, error)) {
    std::fprintf(Err, "trivane-sim: %s\n", error.c_str());
    return 1;
  }
  Dir = Parts.Folder();
  if (!Directory.Enter(Dir)) {
    std::fprintf(Err, "trivane-sim: %s: cannot enter the output folder\n", Dir.c_str());
    return 1;
  }
  return 0;
}

int CHeadlessRun::CreateRobots() {
  RobotDirs = RobotFolders(Session, Dir);
  for (const std::string& d : RobotDirs) LogsBefore.push_back(GenerationLogBaseline(d));
  std::string error;
  const bool created = Parts.CreateRobots(Options.TickMs, &Experiment, &Configs, Dir, error);
  Sim = &Parts.Simulation();
  if (!created) {
    std::fprintf(Err, "trivane-sim: %s\n", error.c_str());
    return 1;
  }
  Sim->SetThreads(Options.Threads > 0 ? static_cast<std::size_t>(Options.Threads)
                                      : CSimulation::DefaultThreads(Sim->RobotCount()));
  if (const int code = CheckConfigs()) return code;
  for (std::size_t i = 0; i < Sim->RobotCount(); ++i) {
    Identities.push_back(IdentityLine(Sim->Robot(i).Plugin));
    if (!Options.Quiet)
      std::fprintf(Err, "robot %zu: %s (%s)\n", i, Identities.back().c_str(),
                   Session.PluginPaths[i].c_str());
  }
  bool anyLog = false;
  for (std::size_t i = 0; i < RobotDirs.size(); ++i) {
    bool written = false;
    NewGenerationRows(RobotDirs[i], LogsBefore[i], &written);
    WritesLog.push_back(written);
    anyLog = anyLog || written;
  }
  if (Options.Limit == ELimit::Generations && !anyLog) {
    std::fprintf(Err,
                 "trivane-sim run: --generations needs a plug-in that writes a generation log "
                 "(such as genetic); %s wrote none\n",
                 Session.PluginLabel.c_str());
    return 2;
  }
  return StartRecording(anyLog);
}

int CHeadlessRun::StartRecording(bool anyLog) {
  std::string error;
  CTraceFormat format;
  format.Every = Options.TraceEvery;
  format.WorldColumns = true;
  format.Gzip = Options.TraceGzip;
  format.TrueDistances = Options.TraceTrueDistances;
  TraceFile = Dir + (Options.TraceGzip ? "/trace.csv.gz" : "/trace.csv");
  if (!Trace.Writer.Open(TraceFile, format, error) ||
      !WriteRunJson(Dir + "/run.json", Record(nullptr), error)) {
    std::fprintf(Err, "trivane-sim: %s\n", error.c_str());
    return 1;
  }
  Paths.Begin(*Sim, ArenaVisitMap(Session.World));
  // The paths take the tick in which the trace failed too.
  Parts.Observe(Paths);
  Parts.Observe(Trace);
  if (Options.Trials) {
    Trials.Path = Dir + "/trials.csv";
    Parts.Observe(Trials);
  }
  if (anyLog) {
    const bool generations = Options.Limit == ELimit::Generations;
    Generations.emplace(RobotDirs, LogsBefore, WritesLog,
                        generations ? static_cast<std::size_t>(Total()) : 0);
    Parts.Observe(*Generations);
  }
  return 0;
}

double CHeadlessRun::Total() const {
  return Options.Limit == ELimit::Seconds
             ? std::ceil(Options.LimitValue * 1000.0 / Options.TickMs - 1e-9)
             : Options.LimitValue;
}

void CHeadlessRun::Loop() {
  const bool generations = Options.Limit == ELimit::Generations;
  CProgress progress(Err, Options.Quiet, ::isatty(::fileno(Err)) != 0, Total(),
                     generations ? "generations" : "ticks");
  CProgressObserver shown(progress, generations ? &*Generations : nullptr);
  Parts.Observe(shown);
  const auto start = std::chrono::steady_clock::now();
  const std::uint64_t limit = static_cast<std::uint64_t>(Total());
  // The pictures' libraries are loaded on another core while the run ticks,
  // unless the world is large: its indexes, which the loop needs and which
  // are freed before the drawing, would then lie beside the libraries at
  // the run's peak (a 100,000-obstacle world: 2.7 MB more).
  const CWorld& w = Session.World;
  if (Options.Pictures && w.Walls.size() + w.Boxes.size() + w.Cylinders.size() <= kLoadAheadParts)
    PicturesAhead.emplace();
  if (generations ? limit > 0 : Sim->Ticks() < limit)
    Parts.Tick(generations ? UINT64_MAX : limit - Sim->Ticks());
  Parts.Forget(shown);
  Wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  progress.Finish(shown.Done(*Sim), Sim->Ticks());
  if (::chdir(Dir.c_str()) != 0) {
    // The robots' folders are inside it; the files below use absolute paths.
  }
}

void CHeadlessRun::Exited(const CRunStatus& status) {
  // Called from exit() inside a plug-in, the trace closed: say so, and make
  // the exit status tell that the run did not finish.
  // Messages kept in a file (the Python module's run) would go unread: the
  // process ends here, so standard error is told too.
  for (std::FILE* to : {Err, Err == stderr ? nullptr : stderr}) {
    if (to == nullptr) continue;
    std::fprintf(to, "trivane-sim: %s; the run did not finish (trace: %s)\n",
                 status.Message.c_str(), (Dir + "/trace.csv").c_str());
    std::fflush(to);
  }
}

void CHeadlessRun::SayWhyItEnded(CRunReport& r) {
  const CRunStatus& status = Parts.Status();
  if (status.End == ERunEnd::PluginFailed) {
    std::fprintf(Err, "trivane-sim: %s; the run did not finish\n", status.Message.c_str());
    r.Add(status);
  } else if (status.End == ERunEnd::NoRoom) {
    std::fprintf(Err, "trivane-sim: %s\n", status.Message.c_str());
    r.Add(status);
  }
  if (Trace.CloseFailed) {
    const std::string message =
        TraceFile + ": cannot write the trace: " + std::strerror(Trace.Writer.Error());
    std::fprintf(Err, "trivane-sim: %s\n", message.c_str());
    r.Add(CRunStatus::Failure(ERunEnd::WriteFailed, message));
  }
}

CRunReport CHeadlessRun::Finish() {
  CSimulation& sim = *Sim;
  CRunReport r;
  std::vector<CRobotMark> marks;
  for (std::size_t i = 0; i < sim.RobotCount(); ++i) {
    const CRobot& robot = sim.Robot(i);
    marks.push_back({robot.Center, robot.Start.Heading + robot.Body.rotY});
    r.Robots.push_back({Identities[i], robot.Travelled, robot.Bumps, robot.Returns, robot.NonFinite,
                        robot.Trials});
  }
  Parts.End();  // closes the trace
  SayWhyItEnded(r);
  ReadLogs(r);
  sim.ReleaseIndexes();
  // What the loop freed (the indexes, the trace's blocks) goes back to the
  // system before Qt is loaded to draw: the run's peak is the drawing's.
  malloc_trim(0);
  WritePictures(marks, r);
  // Released last, with every file of the run written; the learning
  // plug-ins save their best individuals then.
  sim.ReleasePlugins();
  CheckSavedBest(r);
  if (::chdir(Dir.c_str()) != 0) {
    // Only the robots' folders were entered; the paths used are absolute.
  }
  r.WorldLabel = Session.WorldLabel;
  r.WorldName = Session.World.Name;
  r.Ticks = sim.Ticks();
  r.TickMs = Options.TickMs;
  r.SimulatedSeconds = sim.SimulatedSeconds();
  r.WallSeconds = Wall;
  r.Output = Dir;
  r.TraceFile = TraceFile;
  if (Experiment.HasSeed()) r.Seed = Experiment.Options.Seed;
  if (Experiment.Clock.Kind != EClockKind::System) r.Clock = ClockText(Experiment.Clock);
  // A signal that came while the run ended counts too.
  const int signal = CRunSignals::Pending();
  r.Interrupted = signal != 0;
  const ERunEnd end = Parts.Status().End;
  r.Failed = end == ERunEnd::PluginFailed || end == ERunEnd::NoRoom || Trace.Writer.Error() != 0;
  if (r.Interrupted) r.Add(CRunStatus::EndSignal(signal));
  WriteRecords(r);
  return r;
}

void CHeadlessRun::ReadLogs(CRunReport& r) const {
  r.Logs.resize(RobotDirs.size());
  for (std::size_t i = 0; i < RobotDirs.size(); ++i)
    r.Logs[i].Rows = NewGenerationRows(RobotDirs[i], LogsBefore[i], &r.Logs[i].Written);
}

void CHeadlessRun::WritePictures(const std::vector<CRobotMark>& marks, CRunReport& r) {
  if (!Options.Pictures) return;
  const CSlowNote note(Options.Quiet ? nullptr : Err, "trivane-sim: drawing the pictures ...");
  std::string error;
  const std::string arena = Dir + "/arena.png";
  const std::string title =
      Session.World.Name + ": " + std::to_string(Sim->Ticks()) + " ticks, " + Identities.front();
  if (!DrawArenaPicture(Session.World, Paths.Paths.Paths(), Paths.Visits, marks, title, arena,
                        error)) {
    std::fprintf(Err, "trivane-sim: %s\n", error.c_str());
    r.Add(CRunStatus::Failure(ERunEnd::WriteFailed, error));
  } else {
    r.Pictures.push_back(arena);  // the summary names only the pictures written
  }
  // A plot of each robot's log once a generation has finished, titled with
  // the plug-in that wrote it.
  const bool several = RobotDirs.size() > 1;
  for (std::size_t i = 0; i < RobotDirs.size(); ++i) {
    if (r.Logs[i].Rows.empty()) continue;
    const std::string fitness = RobotDirs[i] + "/fitness.png";
    const std::string who =
        (several ? "robot " + std::to_string(i) + ", " : std::string()) + Identities[i];
    if (!DrawFitnessPlot(r.Logs[i].Rows, "fitness per generation: " + who, fitness, error)) {
      std::fprintf(Err, "trivane-sim: %s\n", error.c_str());
      r.Add(CRunStatus::Failure(ERunEnd::WriteFailed, error));
    } else {
      r.Pictures.push_back(fitness);
    }
  }
}

void PrintRunSummary(const CRunReport& r, std::FILE* out) {
  const std::string& first = r.Robots.front().Plugin;
  std::fprintf(out, "plug-in:      %s\n", first.c_str());
  for (std::size_t i = 1; i < r.Robots.size(); ++i)
    if (r.Robots[i].Plugin != first)
      std::fprintf(out, "plug-in %zu:    %s\n", i, r.Robots[i].Plugin.c_str());
  std::fprintf(out, "world:        %s (%s, %zu robot%s)\n", r.WorldLabel.c_str(),
               r.WorldName.c_str(), r.Robots.size(), r.Robots.size() == 1 ? "" : "s");
  std::fprintf(out, "ticks:        %llu of %d ms%s\n", static_cast<unsigned long long>(r.Ticks),
               r.TickMs,
               r.Interrupted ? " (interrupted)"
               : r.Failed    ? " (the run did not finish)"
                             : "");
  std::fprintf(out, "simulated:    %s s\n", Fixed(r.SimulatedSeconds, 3).c_str());
  std::fprintf(out, "wall:         %s s\n", Fixed(r.WallSeconds, 3).c_str());
  std::fprintf(
      out, "rate:         %s ticks/s\n",
      Fixed(r.WallSeconds > 0.0 ? static_cast<double>(r.Ticks) / r.WallSeconds : 0.0, 0).c_str());
  for (std::size_t i = 0; i < r.Robots.size(); ++i) {
    const CRunRobot& robot = r.Robots[i];
    std::fprintf(out, "robot %zu:      distance %s, bumps %llu, returns to the start %llu", i,
                 Fixed(robot.Distance, 3).c_str(), static_cast<unsigned long long>(robot.Bumps),
                 static_cast<unsigned long long>(robot.Returns));
    std::fprintf(out, ", trials %llu", static_cast<unsigned long long>(robot.Trials));
    if (robot.Refused)
      std::fprintf(out, ", refused pose changes %llu",
                   static_cast<unsigned long long>(robot.Refused));
    std::fprintf(out, "\n");
  }
  for (std::size_t i = 0; i < std::max<std::size_t>(1, r.Logs.size()); ++i) {
    const CRunLog& robot = i == 0 ? r.FirstLog() : r.Logs[i];
    // Robot 0's line always; the others' when they write a log of their own.
    if (i > 0 && !robot.Written) continue;
    const std::string label = i == 0 ? "generations: " : "generations " + std::to_string(i) + ":";
    if (!robot.Rows.empty()) {
      const CGenerationRow& last = robot.Rows.back();
      std::fprintf(out, "%s %zu; last (%d): average fitness %s, best %s\n", label.c_str(),
                   robot.Rows.size(), last.Generation, Fixed(last.Average, 6).c_str(),
                   Fixed(last.Max, 6).c_str());
    } else if (robot.Written) {
      std::fprintf(out, "%s none completed yet (no fitness plot)\n", label.c_str());
    } else {
      // The survival plug-in, say, shows its generations in its window only.
      std::fprintf(out, "%s not reported: the plug-in writes no generation log\n", label.c_str());
    }
  }
  std::string pictures;
  for (const std::string& p : r.Pictures) pictures += (pictures.empty() ? "" : ", ") + p;
  if (r.Seed)
    std::fprintf(out, "seed:         %u (robot i: %u + i), clock %s\n", *r.Seed, *r.Seed,
                 r.Clock.c_str());
  else if (!r.Clock.empty())
    std::fprintf(out, "clock:        %s\n", r.Clock.c_str());
  std::fprintf(out, "output:       %s\n", r.Output.c_str());
  std::fprintf(out, "trace:        %s\n", r.TraceFile.c_str());
  std::fprintf(out, "pictures:     %s\n", pictures.empty() ? "none" : pictures.c_str());
  std::fflush(out);
}
