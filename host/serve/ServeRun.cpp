/*
 * Runs a serve session from the parsed options to the exit code. ServeCommand checks the options,
 * lets Prepare open the line, the run folder and the trace, then pumps the loop, directly or
 * through the window, until a signal is pending or the requested ticks are done. Finish closes the
 * line and the files, gathers the figures into a report and writes the records, and PrintSummary
 * prints that report with the line's counts. Pump, Done and Finish use the loop that Prepare
 * creates last, so they need a Prepare that returned 0.
 */
#include "ServeRun.h"

#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstring>
#include <filesystem>

#include "Pictures.h"
#include "PluginLoader.h"
#include "RunSignals.h"
#include "ServeWindow.h"
#include "WorldFile.h"

// Options is kept as a reference, so the caller's struct has to outlive the run.
CServeRun::CServeRun(const CServeOptions& options, std::FILE* err) : Options(options), Err(err) {}

// The loop was built on the line, the robot's commands and the run, so it goes before the run is
// released. After a failed Prepare it is still null, and reset does nothing.
CServeRun::~CServeRun() {
  Loop.reset();
  Parts.Release();
}

// Closes a log whose run never ended, as when Prepare fails after opening it.
CServeRun::CSerialLog::~CSerialLog() {
  if (File != nullptr) std::fclose(File);
}

// Closing flushes what is still buffered, so a full disk may show up only here; the result is kept
// for Finish to report. Clearing File keeps the destructor from closing it a second time.
void CServeRun::CSerialLog::RunEnded(const CSimulation&, const CRunStatus&) {
  if (File == nullptr) return;
  CloseFailed = std::fclose(File) != 0;
  File = nullptr;
}

// The line is opened before the folder is claimed, so a link that cannot be made leaves the run
// folder untouched.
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
  if (WorldData.Robots.empty()) {
    std::fprintf(Err, "trivane-sim serve: %s has no robot start to serve\n", WorldLabel.c_str());
    return 1;
  }
  // The served robot is the world's only robot: other starts are left out.
  if (WorldData.Robots.size() > 1 && !Options.Quiet)
    std::fprintf(Err,
                 "trivane-sim serve: the robot starts at the first of the world's %zu starts\n",
                 WorldData.Robots.size());
  // Has to follow the message above, which prints the original number of starts.
  WorldData.Robots.resize(1);
  std::error_code ec;
  // One absolute path serves the messages, the record and the window title: khepera, given in
  // /tmp, becomes /tmp/khepera. The normalising works on the text alone, so a link already at that
  // path is not followed.
  Link = std::filesystem::absolute(Options.Link, ec).lexically_normal().string();
  if (!Pty.Open(Link, error)) {
    std::fprintf(Err, "trivane-sim serve: %s\n", error.c_str());
    return 1;
  }
  if (!Parts.ClaimFolder(Options.OutDir, "serve", Options.Force, error)) {
    std::fprintf(Err, "trivane-sim: %s\n", error.c_str());
    return 1;
  }
  Dir = Parts.Folder();
  // The trace as a run writes it, world columns and all, so that replay plays it.
  CTraceFormat format;
  format.Every = Options.TraceEvery;
  format.WorldColumns = true;
  if (!Trace.Writer.Open(Dir + "/trace.csv", format, error)) {
    std::fprintf(Err, "trivane-sim: %s\n", error.c_str());
    return 1;
  }
  CServeSettings settings;
  settings.Baud = Options.Baud;
  settings.Speedup = Options.Speedup;
  // Seconds become ticks, rounded up: 0.25 s at 100 ms is 2.5 and gives 3 ticks. The small
  // subtraction keeps rounding noise from adding one, so a quotient a hair above 30 still gives
  // 30. With 0 seconds the limit keeps its default.
  if (Options.Seconds > 0.0)
    settings.TickLimit =
        static_cast<std::uint64_t>(std::ceil(Options.Seconds * 1000.0 / Options.TickMs - 1e-9));
  if (Options.Log) {
    Log.File = std::fopen((Dir + "/serial.log").c_str(), "w");
    if (Log.File == nullptr) {
      std::fprintf(Err, "trivane-sim: %s/serial.log: %s\n", Dir.c_str(), std::strerror(errno));
      return 1;
    }
    // The loop shares the file that CSerialLog closes in RunEnded, so it must not be pumped after
    // Parts.End().
    settings.Log = Log.File;
  }
  Robot = new CKheperaSimulator(CKheperaSimulator::CONTROLLER_EXTERNAL);
  Identity = IdentityLine(Robot) + " on a serial line";
  CSimulation& world = Parts.MakeSimulation(WorldData, Options.TickMs);
  world.AddRobot(WorldData.Robots.front(), CPluginObject(Robot));
  Parts.SetPluginLabel(0, Link);  // driven from the line, not loaded from a library
  Paths.Begin(world, ArenaVisitMap(WorldData));
  // Written before anything is served, so a session that is killed still leaves a record of how it
  // was started.
  if (!StartRecord(error)) {
    std::fprintf(Err, "trivane-sim: %s\n", error.c_str());
    return 1;
  }
  Parts.Observe(Paths);
  Parts.Observe(Trace);
  Parts.Observe(Log);
  Loop = std::make_unique<CServeLoop>(settings, Pty, Robot->GetCommands(), &Parts);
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

// Record keeps a pointer to WorldData, not a copy. The one robot entry added here is the one
// WriteRecords completes, so this runs once per session.
bool CServeRun::StartRecord(std::string& error) {
  Record.CommandLine = Options.CommandLine;
  Record.WorldLabel = WorldLabel;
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

// Completes the record begun by StartRecord and writes run.json again over the first one. If that
// fails, summary.json is not attempted.
void CServeRun::WriteRecords(CRunReport& r) {
  CRobotRecord& robot = Record.Robots.front();
  robot.Distance = r.Robots.front().Distance;
  robot.Bumps = r.Robots.front().Bumps;
  robot.Returns = r.Robots.front().Returns;
  robot.Refused = r.Robots.front().Refused;
  robot.Trials = r.Robots.front().Trials;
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
    r.Add(CRunStatus::Failure(ERunEnd::WriteFailed, error));
  }
}

bool CServeRun::Done() const { return Loop->WorldDone(); }

// Parts.End() has to come before the CloseFailed flags are read, since the observers set them as
// the run ends. The records are written last, so that they carry the failures and the signal added
// before.
CRunReport CServeRun::Finish(int signal) {
  CRunReport r;
  r.WallSeconds = Loop->WallSeconds();
  // The line goes first: the client sees the hang-up, the link is removed.
  Pty.Close();
  Parts.End();  // the trace and the serial log closed
  r.Interrupted = signal != 0;
  const CSimulation& world = Parts.Simulation();
  r.WorldLabel = WorldLabel;
  r.WorldName = WorldData.Name;
  r.Ticks = world.Ticks();
  r.TickMs = world.TickMs();
  r.SimulatedSeconds = world.SimulatedSeconds();
  const CRobot& robot = world.Robot(0);
  // The values are matched by position, so their order must follow the fields of the report's
  // robot entry.
  r.Robots.push_back(
      {Identity, robot.Travelled, robot.Bumps, robot.Returns, robot.NonFinite, robot.Trials});
  r.Output = Dir;
  r.TraceFile = Dir + "/trace.csv";
  const CRunStatus& status = Parts.Status();
  if (status.End == ERunEnd::PluginFailed || status.End == ERunEnd::PluginExited) {
    std::fprintf(Err, "trivane-sim: %s; the run did not finish\n", status.Message.c_str());
    r.Add(status);
  }
  if (Trace.CloseFailed) {
    std::fprintf(Err, "trivane-sim: %s/trace.csv: cannot write the trace\n", Dir.c_str());
    r.Add(CRunStatus::Failure(ERunEnd::WriteFailed, Dir + "/trace.csv: cannot write the trace"));
  }
  if (Log.CloseFailed) {
    std::fprintf(Err, "trivane-sim: %s/serial.log: cannot write the log\n", Dir.c_str());
    r.Add(CRunStatus::Failure(ERunEnd::WriteFailed, Dir + "/serial.log: cannot write the log"));
  }
  const std::string arena = Dir + "/arena.png";
  // The body's turn is added to the start heading to give the final one: a start of 90 and a turn
  // of 30 mark the robot at 120.
  const std::vector<CRobotMark> marks = {{robot.Center, robot.Start.Heading + robot.Body.rotY}};
  std::string error;
  const std::string title = WorldData.Name + ": " + std::to_string(r.Ticks) + " ticks, " + Identity;
  if (SaveArenaPicture(WorldData, Paths.Paths.Paths(), Paths.Visits, marks, title, arena, error)) {
    r.Pictures.push_back(arena);
  } else {
    std::fprintf(Err, "trivane-sim: %s\n", error.c_str());
    r.Add(CRunStatus::Failure(ERunEnd::WriteFailed, error));
  }
  if (r.Interrupted) r.Add(CRunStatus::EndSignal(signal));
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
  // A session without measured time shows 0 instead of dividing by it; 4000 lines in 20 s show as
  // 200.0.
  const double linesPerSecond =
      report.WallSeconds > 0.0 ? static_cast<double>(c.Lines.load()) / report.WallSeconds : 0.0;
  std::fprintf(out, "bytes:        %llu in, %llu out (%.1f lines/s)\n",
               static_cast<unsigned long long>(c.BytesIn.load()),
               static_cast<unsigned long long>(c.BytesOut.load()), linesPerSecond);
  if (c.LateTicks > 0)
    std::fprintf(out, "late:         %llu ticks dropped: the machine fell behind real time\n",
                 static_cast<unsigned long long>(c.LateTicks.load()));
  if (Options.Log) std::fprintf(out, "serial log:   %s/serial.log\n", Dir.c_str());
  std::fflush(out);
}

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
  // Asked before Prepare, so a refused window leaves neither a link nor a run folder behind.
  if (options.Gui && !CanShowServeWindow(options, err)) return 1;
  CServeRun run(options, err);
  if (const int code = run.Prepare()) return code;
  // Ctrl-C, a termination request or a hang-up of the terminal ends the
  // session after the current pump, so that the files and the summary are
  // still written.
  const CRunSignals endSignals;
  const auto stop = [&run] { return CRunSignals::Pending() != 0 || run.Done(); };
  {
    // The fault policy's nets up once for the whole session, not for each tick.
    const CRun::CTicking ticking(run.Run());
    if (options.Gui) {
      ShowServeWindow(run, stop);
    } else {
      while (!stop()) run.Pump(std::chrono::milliseconds(50));
    }
  }
  // The signal is read afresh: closing the window or reaching the limit leaves it 0, and the run
  // then does not count as interrupted.
  const CRunReport report = run.Finish(CRunSignals::Pending());
  run.PrintSummary(report, out);
  return report.ExitStatus;
}
