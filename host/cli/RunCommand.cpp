#include "RunCommand.h"

#include <unistd.h>

#include <chrono>
#include <cmath>
#include <csignal>
#include <ctime>
#include <filesystem>
#include <string>

#include "Progress.h"

namespace fs = std::filesystem;

namespace {

std::string Fixed(double v, int digits) {
  char b[64];
  std::snprintf(b, sizeof b, "%.*f", digits, v);
  return b;
}

bool AtStart(const BodyRecord& b) {
  return b.x == 0.0 && b.y == 0.0 && b.z == 0.0 && b.rotX == 0.0 && b.rotY == 0.0 && b.rotZ == 0.0;
}

volatile std::sig_atomic_t Interrupted = 0;

void OnInterrupt(int) { Interrupted = 1; }

// Ctrl-C ends the run after the current tick, so that the trace, the
// pictures and the summary are still written.
struct CInterruptGuard {
  void (*Previous)(int);
  CInterruptGuard() : Previous(std::signal(SIGINT, OnInterrupt)) { Interrupted = 0; }
  ~CInterruptGuard() { std::signal(SIGINT, Previous); }
};

}  // namespace

bool MakeRunFolder(const std::string& requested, const std::string& label, std::string& dir,
                   std::string& error) {
  std::error_code ec;
  if (!requested.empty()) {
    fs::create_directories(requested, ec);
    if (!fs::is_directory(requested, ec)) {
      error = requested + ": cannot create the output folder";
      return false;
    }
    dir = fs::absolute(requested, ec).lexically_normal().string();
    return true;
  }
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  const std::string base = std::string("runs/") + stamp + "-" + label;
  fs::create_directories("runs", ec);
  for (int n = 1; n < 1000; ++n) {
    const std::string candidate = n == 1 ? base : base + "-" + std::to_string(n);
    if (fs::create_directory(candidate, ec)) {
      dir = fs::absolute(candidate, ec).lexically_normal().string();
      return true;
    }
  }
  error = base + ": cannot create the output folder";
  return false;
}

int RunSimulation(const CRunOptions& o, std::FILE* out, std::FILE* err) {
  CHeadlessRun run(o, err);
  if (const int code = run.Prepare()) return code;
  if (const int code = run.CreateRobots()) return code;
  CInterruptGuard interrupt;
  run.Loop();
  const CRunReport report = run.Finish();
  PrintRunSummary(report, out);
  return report.ExitStatus;
}

CHeadlessRun::CHeadlessRun(const CRunOptions& options, std::FILE* err)
    : Options(options), Err(err) {}

int CHeadlessRun::Prepare() {
  std::string error;
  // Bad parameters or files stop the run before anything is made.
  if (!CheckExperiment(Options.Experiment, Experiment, error)) {
    std::fprintf(Err, "trivane-sim: %s\n", error.c_str());
    return 1;
  }
  // Plug-ins that keep no generation log of their own write one for an
  // experiment or for --generations to count.
  Experiment.GenerationLog = Options.Experiment.Any() || Options.Limit == ELimit::Generations;
  StartTime = UtcNow();
  if (!PrepareSession(Options.WorldFile, Options.Plugin, Session, error) ||
      !MakeRunFolder(Options.OutDir, Session.PluginLabel, Dir, error)) {
    std::fprintf(Err, "trivane-sim: %s\n", error.c_str());
    return 1;
  }
  if (!Directory.Enter(Dir)) {
    std::fprintf(Err, "trivane-sim: %s: cannot enter the output folder\n", Dir.c_str());
    return 1;
  }
  return 0;
}

int CHeadlessRun::CreateRobots() {
  LogsBefore = GenerationLogBaseline(".");
  Sim = std::make_unique<CSimulation>(Session.World, Options.TickMs);
  std::string error;
  if (!::CreateRobots(Session, *Sim, error, &Experiment, &Configs)) {
    std::fprintf(Err, "trivane-sim: %s\n", error.c_str());
    return 1;
  }
  if (const int code = CheckConfigs()) return code;
  for (std::size_t i = 0; i < Sim->RobotCount(); ++i) {
    Identities.push_back(IdentityLine(Sim->Robot(i).Plugin));
    if (!Options.Quiet)
      std::fprintf(Err, "robot %zu: %s (%s)\n", i, Identities.back().c_str(),
                   Session.PluginPaths[i].c_str());
  }
  bool logWritten = false;
  NewGenerationRows(".", LogsBefore, &logWritten);
  if (Options.Limit == ELimit::Generations && !logWritten) {
    std::fprintf(Err,
                 "trivane-sim run: --generations needs a plug-in that writes a generation log "
                 "(such as genetic); %s wrote none\n",
                 Session.PluginLabel.c_str());
    return 2;
  }
  CTraceFormat format;
  format.Every = Options.TraceEvery;
  format.WorldColumns = true;
  format.Gzip = Options.TraceGzip;
  TraceFile = Dir + (Options.TraceGzip ? "/trace.csv.gz" : "/trace.csv");
  if (!Trace.Open(TraceFile, format, error) ||
      !WriteRecordFile(Dir + "/run.json", RunJsonText(Record(nullptr)), error)) {
    std::fprintf(Err, "trivane-sim: %s\n", error.c_str());
    return 1;
  }
  Paths.Begin(*Sim);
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
  const auto start = std::chrono::steady_clock::now();
  const std::uint64_t limit = static_cast<std::uint64_t>(Total());
  CSimulation& sim = *Sim;
  while ((generations ? Rows < limit : sim.Ticks() < limit) && !Interrupted) {
    sim.Tick();
    Trace.Record(sim);
    Paths.Record(sim);
    // A generation ends with a run, and a run with the robot at the start:
    // back there (a return) or still there (a run over at its first tick).
    if (generations) {
      bool atStart = false;
      for (std::size_t i = 0; i < sim.RobotCount() && !atStart; ++i)
        atStart = (sim.Robot(i).Events & kEventReturn) || AtStart(sim.Robot(i).Body);
      if (atStart) Rows = NewGenerationRows(".", LogsBefore).size();
    }
    if ((sim.Ticks() & 255) == 0)
      progress.Update(generations ? static_cast<double>(Rows) : static_cast<double>(sim.Ticks()),
                      sim.Ticks());
  }
  Wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  progress.Finish(generations ? static_cast<double>(Rows) : static_cast<double>(sim.Ticks()),
                  sim.Ticks());
}

CRunReport CHeadlessRun::Finish() {
  CSimulation& sim = *Sim;
  CRunReport r;
  std::vector<CRobotMark> marks;
  for (std::size_t i = 0; i < sim.RobotCount(); ++i) {
    const CRobot& robot = sim.Robot(i);
    marks.push_back({robot.Center, robot.Start.Heading + robot.Body.rotY});
    r.Robots.push_back(
        {Identities[i], robot.Travelled, robot.Bumps, robot.Returns, robot.NonFinite});
  }
  // Released before the files are read: the learning plug-ins finish theirs then.
  sim.ReleasePlugins();
  CheckSavedBest(r);
  if (!Trace.Close()) {
    std::fprintf(Err, "trivane-sim: %s: cannot write the trace\n", TraceFile.c_str());
    r.ExitStatus = 1;
  }
  WritePictures(marks, r);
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
  r.Interrupted = Interrupted != 0;
  if (r.Interrupted) r.ExitStatus = 130;
  WriteRecords(r);
  return r;
}

void CHeadlessRun::WritePictures(const std::vector<CRobotMark>& marks, CRunReport& r) {
  std::string error;
  const std::string arena = Dir + "/arena.png";
  const std::string title =
      Session.World.Name + ": " + std::to_string(Sim->Ticks()) + " ticks, " + Identities.front();
  if (!SaveArenaPicture(Session.World, Paths.Paths(), marks, title, arena, error)) {
    std::fprintf(Err, "trivane-sim: %s\n", error.c_str());
    r.ExitStatus = 1;
  }
  r.Pictures.push_back(arena);
  r.Log = NewGenerationRows(Dir, LogsBefore, &r.LogWritten);
  if (r.LogWritten) {
    const std::string fitness = Dir + "/fitness.png";
    if (!SaveFitnessPlot(r.Log, "fitness per generation: " + Identities.front(), fitness, error)) {
      std::fprintf(Err, "trivane-sim: %s\n", error.c_str());
      r.ExitStatus = 1;
    }
    r.Pictures.push_back(fitness);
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
               r.TickMs, r.Interrupted ? " (interrupted)" : "");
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
    if (robot.Refused)
      std::fprintf(out, ", refused pose changes %llu",
                   static_cast<unsigned long long>(robot.Refused));
    std::fprintf(out, "\n");
  }
  if (!r.Log.empty()) {
    const CGenerationRow& last = r.Log.back();
    std::fprintf(out, "generations:  %zu; last (%d): average fitness %s, best %s\n", r.Log.size(),
                 last.Generation, Fixed(last.Average, 6).c_str(), Fixed(last.Max, 6).c_str());
  } else if (r.LogWritten) {
    std::fprintf(out, "generations:  none completed yet\n");
  } else {
    // The survival plug-in, say, shows its generations in its window only.
    std::fprintf(out, "generations:  not reported: the plug-in writes no generation log\n");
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
  std::fprintf(out, "pictures:     %s\n", pictures.c_str());
  std::fflush(out);
}
