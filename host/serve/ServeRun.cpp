/*
 * Carries one serve session from its arguments to its exit status. ServeCommand parses the
 * options, has Prepare set up the line, the run folder, the world and the loop, and pumps until a
 * signal or the tick limit ends it. Each tick feeds the trace, the paths and the visit map through
 * the loop's AfterTick hook. Finish then closes the line and the files, draws the arena and
 * completes the records, and PrintSummary reports from its result and the loop's counters. Finish
 * and PrintSummary use the loop unchecked, so they need a Prepare that returned 0.
 */
#include "ServeRun.h"

#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstring>
#include <filesystem>

#include "EndSignals.h"
#include "Pictures.h"
#include "PluginLoader.h"
#include "ServeWindow.h"
#include "WorldFile.h"

namespace {

// A handler may portably write only a few kinds of object, this type among them; 0 means that no
// signal has come.
volatile std::sig_atomic_t Signalled = 0;

void OnSignal(int signal) { Signalled = signal; }

}  // namespace

CServeRun::CServeRun(const CServeOptions& options, std::FILE* err) : Options(options), Err(err) {}

// The loop holds pointers to the world and the log, so it goes first. Log is still open only if
// Finish didn't run.
CServeRun::~CServeRun() {
  Loop.reset();
  World.reset();
  if (Log != nullptr) std::fclose(Log);
}

// Returns 0, or 1 after a message at the first step that fails. The line is opened before the run
// folder is made, so a refused link leaves no new folder behind.
int CServeRun::Prepare() {
  std::string error;
  if (Options.WorldFile.empty()) {
    WorldData = DefaultWorld();
    WorldLabel = "default (built-in)";
  } else {
    if (!LoadWorldFile(Options.WorldFile, WorldData, error)) {
      std::fprintf(Err, "trivane-sim: %s\n", error.c_str());
      return 1;
    }
    WorldLabel = Options.WorldFile;
  }
  // Must come before the resize below, which would turn an empty list into one default start.
  if (WorldData.Robots.empty()) {
    std::fprintf(Err, "trivane-sim serve: %s has no robot start to serve\n", WorldLabel.c_str());
    return 1;
  }
  // The served robot is the world's only robot: other starts are left out.
  if (WorldData.Robots.size() > 1 && !Options.Quiet)
    std::fprintf(Err,
                 "trivane-sim serve: the robot starts at the first of the world's %zu starts\n",
                 WorldData.Robots.size());
  WorldData.Robots.resize(1);
  std::error_code ec;
  // Made absolute so that messages and records name the link in full: started in /tmp, the default
  // becomes /tmp/khepera.
  Link = std::filesystem::absolute(Options.Link, ec).lexically_normal().string();
  if (!Pty.Open(Link, error)) {
    std::fprintf(Err, "trivane-sim serve: %s\n", error.c_str());
    return 1;
  }
  if (!MakeRunFolder(Options.OutDir, "serve", Dir, error) ||
      !ClaimRunFolder(Dir, Options.Force, FolderLock, error)) {
    std::fprintf(Err, "trivane-sim: %s\n", error.c_str());
    return 1;
  }
  if (!Trace.Open(Dir + "/trace.csv", Options.TraceEvery, error)) {
    std::fprintf(Err, "trivane-sim: %s\n", error.c_str());
    return 1;
  }
  CServeSettings settings;
  settings.Baud = Options.Baud;
  settings.Speedup = Options.Speedup;
  // A part of a tick counts as a whole one: 0.025 s of 10 ms ticks is 2.5, so 3 ticks. The small
  // subtraction keeps a rounding error just above a whole number from adding a tick. With no
  // seconds given the limit stays 0 and the world runs on.
  if (Options.Seconds > 0.0)
    settings.TickLimit =
        static_cast<std::uint64_t>(std::ceil(Options.Seconds * 1000.0 / Options.TickMs - 1e-9));
  if (Options.Log) {
    Log = std::fopen((Dir + "/serial.log").c_str(), "w");
    if (Log == nullptr) {
      std::fprintf(Err, "trivane-sim: %s/serial.log: %s\n", Dir.c_str(), std::strerror(errno));
      return 1;
    }
    settings.Log = Log;
  }
  Robot = new CKheperaSimulator(CKheperaSimulator::CONTROLLER_EXTERNAL);
  Identity = IdentityLine(Robot) + " on a serial line";
  World = std::make_unique<CSimulation>(WorldData, Options.TickMs);
  World->AddRobot(WorldData.Robots.front(), CPluginObject(Robot));
  Paths.Begin(*World);
  Visits = ArenaVisitMap(WorldData);
  // Written before the first tick, so the folder describes the session even if it never reaches
  // Finish.
  if (!StartRecord(error)) {
    std::fprintf(Err, "trivane-sim: %s\n", error.c_str());
    return 1;
  }
  // Built after the rest because its constructor starts the clock: earlier, the set-up time would
  // count as lag. It copies the settings but keeps references to the line and the robot's
  // commands, which must outlive it.
  Loop = std::make_unique<CServeLoop>(settings, Pty, Robot->GetCommands(), World.get());
  Loop->AfterTick = [this] {
    Trace.Record(*World);
    Paths.Record(*World);
    Visits.Record(*World);
    if (AfterTick) AfterTick();
  };
  if (!Options.Quiet) {
    std::fprintf(Err, "serving a simulated Khepera on %s (%s), %s, %g x real time; ", Link.c_str(),
                 Pty.SlavePath().c_str(),
                 Options.Baud > 0 ? (std::to_string(Options.Baud) + " baud").c_str() : "no pacing",
                 Options.Speedup);
    if (Options.Seconds > 0.0)
      std::fprintf(Err, "%g simulated seconds\n", Options.Seconds);
    else
      std::fprintf(Err, "Ctrl-C ends\n");
    std::fflush(Err);
  }
  return 0;
}

bool CServeRun::StartRecord(std::string& error) {
  Record.CommandLine = Options.CommandLine;
  Record.WorldLabel = WorldLabel;
  // A pointer, not a copy: WorldData has to stay in place until WriteRecords has used the record
  // again.
  Record.World = &WorldData;
  // Served until --seconds, or until stopped when that is 0.
  Record.Limit = "seconds";
  Record.LimitValue = Options.Seconds;
  Record.TickMs = Options.TickMs;
  Record.Trace = "trace.csv";
  Record.TraceEvery = Options.TraceEvery;
  Record.Output = Dir;
  CRobotRecord robot;
  robot.PluginPath = Link;  // driven from the line, not loaded from a library
  robot.Name = Robot->GetName();
  robot.Version = Robot->GetVersion();
  robot.Author = Robot->GetAuthor();
  robot.Description = Robot->GetDescription();
  robot.Identity = Identity;
  Record.Robots.push_back(robot);
  Record.StartTime = UtcNow();
  return WriteRunJson(Dir + "/run.json", Record, error);
}

// Completes the record that StartRecord began and writes run.json over the first one. The exit
// status must be settled by now, as it is stored here; a failed write changes it to 1 only if it
// was 0.
void CServeRun::WriteRecords(CRunReport& r) {
  CRobotRecord& robot = Record.Robots.front();
  robot.Distance = r.Robots.front().Distance;
  robot.Bumps = r.Robots.front().Bumps;
  robot.Returns = r.Robots.front().Returns;
  robot.Refused = r.Robots.front().Refused;
  Record.EndTime = UtcNow();
  Record.Ticks = r.Ticks;
  Record.Status = RunStatusOf(r);
  Record.ExitStatus = r.ExitStatus;
  std::string error;
  // run.json first: summary.json then tells whether every file was written.
  if (!WriteRunJson(Dir + "/run.json", Record, error) ||
      !WriteRecordFile(Dir + "/summary.json", SummaryJsonText(RunSummaryOf(r), Record.Robots),
                       error)) {
    std::fprintf(Err, "trivane-sim: %s\n", error.c_str());
    if (r.ExitStatus == 0) r.ExitStatus = 1;
  }
}

bool CServeRun::Done() const { return Loop->WorldDone(); }

// Takes the wall time first, so that closing and drawing don't count. A file that fails gives a
// message and status 1, but the remaining steps still run. The loop must not be pumped afterwards,
// since it keeps its pointer to the closed log.
CRunReport CServeRun::Finish(int interruptStatus) {
  CRunReport r;
  r.WallSeconds = Loop->WallSeconds();
  // The line goes first: the client sees the hang-up, the link is removed.
  Pty.Close();
  r.Interrupted = interruptStatus != 0;
  r.WorldLabel = WorldLabel;
  r.WorldName = WorldData.Name;
  r.Ticks = World->Ticks();
  r.TickMs = World->TickMs();
  r.SimulatedSeconds = World->SimulatedSeconds();
  const CRobot& robot = World->Robot(0);
  r.Robots.push_back({Identity, robot.Travelled, robot.Bumps, robot.Returns, robot.NonFinite});
  r.Output = Dir;
  if (!Trace.Close()) {
    std::fprintf(Err, "trivane-sim: %s/trace.csv: cannot write the trace\n", Dir.c_str());
    r.ExitStatus = 1;
  }
  // fclose writes out what is still buffered, so a full disk may show only here.
  if (Log != nullptr && std::fclose(Log) != 0) {
    std::fprintf(Err, "trivane-sim: %s/serial.log: cannot write the log\n", Dir.c_str());
    r.ExitStatus = 1;
  }
  Log = nullptr;
  const std::string arena = Dir + "/arena.png";
  const std::vector<CRobotMark> marks = {{robot.Center, robot.Start.Heading + robot.Body.rotY}};
  std::string error;
  const std::string title = WorldData.Name + ": " + std::to_string(r.Ticks) + " ticks, " + Identity;
  if (SaveArenaPicture(WorldData, Paths.Paths(), Visits, marks, title, arena, error)) {
    r.Pictures.push_back(arena);
  } else {
    std::fprintf(Err, "trivane-sim: %s\n", error.c_str());
    r.ExitStatus = 1;
  }
  // An interrupt's status replaces a 1 set above, and does so before WriteRecords stores it.
  if (r.Interrupted) r.ExitStatus = interruptStatus;
  WriteRecords(r);
  return r;
}

void CServeRun::PrintSummary(const CRunReport& report, std::FILE* out) const {
  PrintRunSummary(report, out);
  const CServeCounts& c = Loop->Counts();
  std::fprintf(out, "line:         %s, %s; clients %llu, lines %llu, error replies %llu\n",
               Link.c_str(),
               Options.Baud > 0 ? (std::to_string(Options.Baud) + " baud").c_str() : "no pacing",
               static_cast<unsigned long long>(c.Clients.load()),
               static_cast<unsigned long long>(c.Lines.load()),
               static_cast<unsigned long long>(c.Errors.load()));
  const double linesPerSecond =
      report.WallSeconds > 0.0 ? static_cast<double>(c.Lines.load()) / report.WallSeconds : 0.0;
  std::fprintf(out, "bytes:        %llu in, %llu out (%.1f lines/s)\n",
               static_cast<unsigned long long>(c.BytesIn.load()),
               static_cast<unsigned long long>(c.BytesOut.load()), linesPerSecond);
  if (c.LateTicks > 0)
    std::fprintf(out, "late:         %llu ticks dropped: the machine fell behind real time\n",
                 static_cast<unsigned long long>(c.LateTicks.load()));
  // Finish has already cleared Log, so after it Options.Log tells that there is a log.
  if (Log != nullptr || Options.Log)
    std::fprintf(out, "serial log:   %s/serial.log\n", Dir.c_str());
  std::fflush(out);
}

// Returns 2 for a usage error, 1 when set-up fails, and otherwise the report's status.
int ServeCommand(const std::vector<std::string>& args, std::FILE* out, std::FILE* err) {
  CServeOptions options;
  bool help = false;
  std::string error;
  if (!ParseServeOptions(args, options, help, error)) {
    std::fprintf(err, "trivane-sim serve: %s\nTry 'trivane-sim serve --help'.\n", error.c_str());
    return 2;
  }
  if (help) return std::fputs(kServeHelp, out), 0;
  options.CommandLine = {"trivane-sim", "serve"};
  options.CommandLine.insert(options.CommandLine.end(), args.begin(), args.end());
  // Asked before Prepare, so that a missing display leaves no link or run folder.
  if (options.Gui && !CanShowServeWindow(options, err)) return 1;
  CServeRun run(options, err);
  if (const int code = run.Prepare()) return code;
  // Ctrl-C, a termination request or a hang-up of the terminal ends the
  // session after the current pump, so that the files and the summary are
  // still written.
  Signalled = 0;
  const CEndSignals endSignals(OnSignal);
  const auto stop = [&run] { return Signalled != 0 || run.Done(); };
  if (options.Gui) {
    ShowServeWindow(run, stop);
  } else {
    while (!stop()) run.Pump(std::chrono::milliseconds(50));
  }
  // Read once, so that another signal can't change the value between the test and the sum. Ctrl-C
  // is signal 2 and gives 130; a termination request is 15 and gives 143.
  const int signal = Signalled;
  const CRunReport report = run.Finish(signal == 0 ? 0 : 128 + signal);
  run.PrintSummary(report, out);
  return report.ExitStatus;
}
