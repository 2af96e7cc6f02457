#include "RunCommand.h"

#include <unistd.h>

#include <chrono>
#include <cmath>
#include <csignal>
#include <ctime>
#include <filesystem>
#include <string>

#include "GenerationLog.h"
#include "PathRecorder.h"
#include "Pictures.h"
#include "Progress.h"
#include "Session.h"
#include "Trace.h"
#include "WorkingDirectory.h"

namespace fs = std::filesystem;

namespace {

// A new folder runs/<date>-<time>-<label>, with -2, -3 ... when taken.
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

int RunSimulation(const CRunOptions& o, std::FILE* out, std::FILE* err) {
  CWorkingDirectory workingDirectory;
  CSession session;
  std::string error;
  if (!PrepareSession(o.WorldFile, o.Plugin, session, error)) {
    std::fprintf(err, "trivane-sim: %s\n", error.c_str());
    return 1;
  }
  std::string dir;
  if (!MakeRunFolder(o.OutDir, session.PluginLabel, dir, error)) {
    std::fprintf(err, "trivane-sim: %s\n", error.c_str());
    return 1;
  }
  if (!workingDirectory.Enter(dir)) {
    std::fprintf(err, "trivane-sim: %s: cannot enter the output folder\n", dir.c_str());
    return 1;
  }
  const CLogBaseline logsBefore = GenerationLogBaseline(".");
  CSimulation sim(session.World, o.TickMs);
  if (!CreateRobots(session, sim, error)) {
    std::fprintf(err, "trivane-sim: %s\n", error.c_str());
    return 1;
  }
  std::vector<std::string> identities;
  for (std::size_t i = 0; i < sim.RobotCount(); ++i) {
    identities.push_back(IdentityLine(sim.Robot(i).Plugin));
    if (!o.Quiet)
      std::fprintf(err, "robot %zu: %s (%s)\n", i, identities.back().c_str(),
                   session.PluginPaths[i].c_str());
  }
  const bool generations = o.Limit == ELimit::Generations;
  bool logWritten = false;
  NewGenerationRows(".", logsBefore, &logWritten);
  if (generations && !logWritten) {
    std::fprintf(err,
                 "trivane-sim run: --generations needs a plug-in that writes a generation log "
                 "(such as genetic); %s wrote none\n",
                 session.PluginLabel.c_str());
    return 2;
  }

  CTraceWriter trace;
  if (!trace.Open(dir + "/trace.csv", o.TraceEvery, error)) {
    std::fprintf(err, "trivane-sim: %s\n", error.c_str());
    return 1;
  }
  CPathRecorder paths;
  paths.Begin(sim);

  const double total = o.Limit == ELimit::Seconds
                           ? std::ceil(o.LimitValue * 1000.0 / o.TickMs - 1e-9)
                           : o.LimitValue;
  CProgress progress(err, o.Quiet, ::isatty(::fileno(err)) != 0, total,
                     generations ? "generations" : "ticks");
  const auto start = std::chrono::steady_clock::now();
  CInterruptGuard interrupt;
  std::size_t rows = 0;
  const std::uint64_t tickLimit = static_cast<std::uint64_t>(total);
  while ((generations ? rows < tickLimit : sim.Ticks() < tickLimit) && !Interrupted) {
    sim.Tick();
    trace.Record(sim);
    paths.Record(sim);
    // A generation ends with a run, and a run with the robot at the start:
    // back there (a return) or still there (a run over at its first tick).
    if (generations) {
      bool atStart = false;
      for (std::size_t i = 0; i < sim.RobotCount() && !atStart; ++i)
        atStart = (sim.Robot(i).Events & kEventReturn) || AtStart(sim.Robot(i).Body);
      if (atStart) rows = NewGenerationRows(".", logsBefore).size();
    }
    if ((sim.Ticks() & 255) == 0)
      progress.Update(generations ? static_cast<double>(rows) : static_cast<double>(sim.Ticks()),
                      sim.Ticks());
  }
  const double wall =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  progress.Finish(generations ? static_cast<double>(rows) : static_cast<double>(sim.Ticks()),
                  sim.Ticks());

  std::vector<CRobotMark> marks;
  for (std::size_t i = 0; i < sim.RobotCount(); ++i)
    marks.push_back({sim.Robot(i).Center, sim.Robot(i).Start.Heading + sim.Robot(i).Body.rotY});
  // Released before the files are read: the learning plug-ins finish theirs then.
  sim.ReleasePlugins();
  int status = 0;
  if (!trace.Close()) {
    std::fprintf(err, "trivane-sim: %s/trace.csv: cannot write the trace\n", dir.c_str());
    status = 1;
  }
  const std::string arena = dir + "/arena.png";
  const std::string title =
      session.World.Name + ": " + std::to_string(sim.Ticks()) + " ticks, " + identities.front();
  if (!SaveArenaPicture(session.World, paths.Paths(), marks, title, arena, error)) {
    std::fprintf(err, "trivane-sim: %s\n", error.c_str());
    status = 1;
  }
  const std::vector<CGenerationRow> log = NewGenerationRows(dir, logsBefore, &logWritten);
  std::string pictures = arena;
  if (logWritten) {
    const std::string fitness = dir + "/fitness.png";
    if (!SaveFitnessPlot(log, "fitness per generation: " + identities.front(), fitness, error)) {
      std::fprintf(err, "trivane-sim: %s\n", error.c_str());
      status = 1;
    }
    pictures += ", " + fitness;
  }

  std::fprintf(out, "plug-in:      %s\n", identities.front().c_str());
  for (std::size_t i = 1; i < identities.size(); ++i)
    if (identities[i] != identities.front())
      std::fprintf(out, "plug-in %zu:    %s\n", i, identities[i].c_str());
  std::fprintf(out, "world:        %s (%s, %zu robot%s)\n", session.WorldLabel.c_str(),
               session.World.Name.c_str(), sim.RobotCount(), sim.RobotCount() == 1 ? "" : "s");
  std::fprintf(out, "ticks:        %llu of %d ms%s\n", static_cast<unsigned long long>(sim.Ticks()),
               o.TickMs, Interrupted ? " (interrupted)" : "");
  std::fprintf(out, "simulated:    %s s\n", Fixed(sim.SimulatedSeconds(), 3).c_str());
  std::fprintf(out, "wall:         %s s\n", Fixed(wall, 3).c_str());
  std::fprintf(out, "rate:         %s ticks/s\n",
               Fixed(wall > 0.0 ? static_cast<double>(sim.Ticks()) / wall : 0.0, 0).c_str());
  for (std::size_t i = 0; i < sim.RobotCount(); ++i) {
    const CRobot& r = sim.Robot(i);
    std::fprintf(out, "robot %zu:      distance %s, bumps %llu, returns to the start %llu", i,
                 Fixed(r.Travelled, 3).c_str(), static_cast<unsigned long long>(r.Bumps),
                 static_cast<unsigned long long>(r.Returns));
    if (r.NonFinite)
      std::fprintf(out, ", refused pose changes %llu",
                   static_cast<unsigned long long>(r.NonFinite));
    std::fprintf(out, "\n");
  }
  if (!log.empty()) {
    const CGenerationRow& last = log.back();
    std::fprintf(out, "generations:  %zu; last (%d): average fitness %s, best %s\n", log.size(),
                 last.Generation, Fixed(last.Average, 6).c_str(), Fixed(last.Max, 6).c_str());
  } else if (logWritten) {
    std::fprintf(out, "generations:  none completed yet\n");
  } else {
    // The survival plug-in, say, shows its generations in its window only.
    std::fprintf(out, "generations:  not reported: the plug-in writes no generation log\n");
  }
  std::fprintf(out, "output:       %s\n", dir.c_str());
  std::fprintf(out, "trace:        %s/trace.csv\n", dir.c_str());
  std::fprintf(out, "pictures:     %s\n", pictures.c_str());
  std::fflush(out);
  return Interrupted ? 130 : status;
}
