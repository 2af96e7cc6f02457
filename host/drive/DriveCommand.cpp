/*
 * Drives a real robot over a device line with one plug-in, from the command's arguments to the
 * run's files and the exit code. DriveCommand takes a CDrive through its phases in a fixed order
 * and leaves at the first that returns a nonzero code. The CDriveStep made on the line is the
 * run's step source and also holds the step counts and the odometry that the records, the pictures
 * and the printed summary read afterwards. Both ends of a started drive, the normal one and a
 * plug-in ending the process, stop the wheels before anything else.
 */
#include "DriveCommand.h"

#include <sys/stat.h>

#include <chrono>
#include <cstring>
#include <nlohmann/json.hpp>
#include <optional>

#include "DriveOptions.h"
#include "DriveStep.h"
#include "DriveTrace.h"
#include "ExitCode.h"
#include "GenerationLogReader.h"
#include "PictureModule.h"
#include "PluginCheck.h"
#include "PluginLoader.h"
#include "Run.h"
#include "RunRecord.h"
#include "RunSignals.h"
#include "SensorModelFile.h"
#include "WorkingDirectory.h"

using json = nlohmann::json;

namespace {

// Fewer steps than this draw no picture of the path.
constexpr std::uint64_t kPictureSteps = 10;
// Exchanges timed for the default tick.
constexpr int kTickSamples = 3;

// Modification time and size as one string, compared only for equality: 2048 bytes changed at 100
// s and 5 ns give "100.5.2048". When stat fails the stamp is empty, so a missing file never equals
// an existing one.
std::string FileStamp(const std::string& path) {
  struct stat s {};
  if (::stat(path.c_str(), &s) != 0) return "";
  return std::to_string(s.st_mtim.tv_sec) + "." + std::to_string(s.st_mtim.tv_nsec) + "." +
         std::to_string(s.st_size);
}

// An end by signal is told apart from a failure; whatever is neither that nor Ok counts as failed.
std::string StatusWord(const CRunStatus& status) {
  if (status.Ok()) return "finished";
  return status.End == ERunEnd::Signalled ? "interrupted" : "failed";
}

// `given` is the option as typed, kept beside the name of the model it loaded. Only a table model
// has points to record, each as a pair of millimetres and reading.
json ModelJson(const motion::CProximityModel& model, const std::string& given) {
  json m = {{"name", model.Name}, {"given", given}};
  if (model.Kind == motion::EProximityKind::Table) {
    json points = json::array();
    for (const motion::CCalibrationPoint& p : model.Points) points.push_back({p.Mm, p.Reading});
    m["points"] = points;
    m["mm_per_unit"] = model.MmPerUnit;
  }
  return m;
}

// The phases build on each other: Connect fills Step, CreateRobot fills Robot, Configs and Trace,
// and the later methods dereference Step and Trace without a check. So they run as Prepare,
// Connect, CreateRobot, Loop, Finish, and none may follow a phase that failed.
class CDrive : public CExitReport {
 public:
  CDrive(const CDriveOptions& options, std::FILE* out, std::FILE* err)
      : Options(options), Out(out), Err(err) {
    // Registered by address, so a CDrive has to stay where it was built.
    Run.SetExitReport(this);
  }

  // Each phase: 0, or the exit code after its message.
  int Prepare();
  int Connect();
  int CreateRobot();
  void Loop();
  int Finish();
  void Exited(const CRunStatus& status) override;
  CRun& Parts() { return Run; }

 private:
  // Prints even when Quiet is set and hands the code back, so that a phase can end with `return
  // Fail(...)`. Callers that only report and go on drop the result.
  int Fail(const std::string& message, int code = 1) {
    std::fprintf(Err, "trivane-sim: %s\n", message.c_str());
    return code;
  }
  void Say(const char* text) {
    if (!Options.Quiet) std::fprintf(Err, "%s", text);
  }
  CRunRecord Record() const;
  bool WriteRunJson(const CRunStatus* end, std::string& error) const;
  bool WriteSummary(const CRunStatus& status, const std::vector<CGenerationRow>& rows,
                    std::string& error) const;
  void StopWheels();
  void DrawPictures(const std::vector<CGenerationRow>& rows, CRunStatus& status);
  void PrintSummary(const CRunStatus& status, const std::vector<CGenerationRow>& rows) const;

  // A reference: the caller's options have to outlive the drive.
  const CDriveOptions& Options;
  std::FILE* Out;
  std::FILE* Err;
  CWorkingDirectory Directory;  // first, so that it is restored last
  CRun Run;
  CExperiment Experiment;
  motion::CProximityModel Model;
  CRobotLine Line;
  std::optional<CDriveStep> Step;
  std::optional<CDriveTrace> Trace;
  std::vector<CRobotConfig> Configs;
  CLogBaseline LogsBefore;
  // SaveBestBefore is the FileStamp of the best individual's file before the loop, for Finish to
  // compare with.
  std::string Dir, Identity, StartTime, EndTime, SaveBestBefore;
  CRobotRecord Robot;
  double Wall = 0.0;
  bool Stopped = false;  // the wheels were stopped at the end
  bool StopFailed = false;
};

int CDrive::Prepare() {
  std::string error;
  if (!LoadSensorModel(Options.SensorModel, Model, error)) return Fail(error);
  // Bad parameters or files, and options the plug-in would ignore, stop the
  // drive before the line is opened or a folder is made.
  if (!Run.Prepare("", Options.Plugin, error) ||
      !CheckSessionExperiment(Options.Experiment, Run.Session(), Experiment, error))
    return Fail(error);
  Experiment.GenerationLog = Options.Experiment.Any();
  StartTime = UtcNow();
  if (!Run.ClaimFolder(Options.OutDir, "drive-" + Run.Session().PluginLabel, Options.Force, error))
    return Fail(error);
  // Later paths are built from Dir after Connect has entered that folder, so a relative name would
  // no longer lead to the same place.
  Dir = Run.Folder();
  return 0;
}

int CDrive::Connect() {
  std::string error;
  if (!Line.Open(Options.Port, Options.Baud, error)) return Fail(error);
  // With no tick given, 1 ms only fills the place until the exchanges below have been timed; the
  // step has to exist and have begun before it can measure.
  Step.emplace(Line, Model, Options.TickMs > 0 ? Options.TickMs : 1);
  if (!Step->Begin(error)) return Fail(Options.Port + ": " + error);
  if (Options.TickMs == 0) {
    // A result of 0 means the measurement failed, with the reason in error.
    const int ms = Step->MeasureTick(kTickSamples, error);
    if (ms == 0) return Fail(Options.Port + ": " + error);
    Step->SetTick(ms);
  }
  // The plug-in works in the run folder, once the device's path (which may
  // be relative) has been opened.
  if (!Directory.Enter(Dir)) return Fail(Dir + ": cannot enter the output folder");
  return 0;
}

int CDrive::CreateRobot() {
  std::string error;
  // Taken before the plug-in is created, so that Finish can tell the generations this drive logs
  // from those already in the folder.
  LogsBefore = GenerationLogBaseline(Dir);
  // The plug-in is created with the step's tick, which is why Connect has to settle it first.
  const bool created = Run.CreateRobots(Step->TickMs(), &Experiment, &Configs, Dir, error);
  if (!created) return Fail(error);
  TrivaneInterface* p = Run.Simulation().Robot(0).Plugin;
  // A plug-in may return null for a text, which becomes an empty string. The copies also let the
  // records be written after Finish has released the plug-in.
  const auto text = [](const char* s) { return std::string(s ? s : ""); };
  Robot.PluginPath = Run.Session().PluginPaths[0];
  Robot.Name = text(p->GetName());
  Robot.Version = text(p->GetVersion());
  Robot.Author = text(p->GetAuthor());
  Robot.Description = text(p->GetDescription());
  Robot.Identity = Identity = IdentityLine(p);
  Robot.Variables = Configs[0].Given;
  Robot.Ignored = Configs[0].Ignored;
  std::string note;
  if (!ReviewIgnored(Experiment, 0, Robot.Name, IgnoredByRobot(Configs), note, error))
    return Fail(error);
  // Only a notice here: the code Fail returns is dropped and the drive goes on.
  if (!note.empty()) Fail(note);
  const std::string& saveBest = Experiment.Options.SaveBest;
  if (!saveBest.empty()) SaveBestBefore = FileStamp(RobotSaveBestPath(saveBest, 0));
  if (!Options.Quiet)
    std::fprintf(Err, "robot: %s (%s) on %s at %u baud, a step of %d ms\n", Identity.c_str(),
                 Robot.PluginPath.c_str(), Options.Port.c_str(), Options.Baud, Step->TickMs());
  Trace.emplace(*Step);
  // This first run.json has no end status or end time yet. Finish writes the file again with both,
  // so a drive cut short still leaves a record of how it was started.
  if (!Trace->Open(Dir + "/trace.csv", error) || !WriteRunJson(nullptr, error)) return Fail(error);
  Run.SetStepSource(&*Step);
  Run.Observe(*Trace);
  return 0;
}

void CDrive::Loop() {
  // One instant serves the step's start, the deadline and the wall time, so the three agree.
  const auto start = CDriveStep::Clock::now();
  Step->Start(start);
  if (Options.Seconds > 0.0)
    Step->SetDeadline(start + std::chrono::duration_cast<CDriveStep::Clock::duration>(
                                  std::chrono::duration<double>(Options.Seconds)));
  // No step count limits the run: it lasts until the deadline, a signal or a failure. Without a
  // positive Seconds there is no deadline.
  Run.Tick(UINT64_MAX);
  Wall = std::chrono::duration<double>(CDriveStep::Clock::now() - start).count();
}

// Reached from both Exited and Finish, but acts once. Stopped is set before the attempt, so it
// means "tried": a lost line is left alone and a failed stop is not repeated. WriteSummary
// therefore reports the wheels as stopped only if StopFailed and Line.Lost() are false too.
void CDrive::StopWheels() {
  if (Stopped) return;
  Stopped = true;
  if (Line.Lost()) return;
  if (!Line.Stop()) {
    StopFailed = true;
    Fail("the wheels may still turn: " + Line.Error());
  }
}

void CDrive::Exited(const CRunStatus& status) {
  // A plug-in ended the process inside its Step: the wheels first.
  StopWheels();
  Fail(status.Message + "; the drive did not finish (trace: " + Dir + "/trace.csv)");
  std::fflush(Err);
}

// Reads Step, so it needs Connect to have succeeded. EndTime stays empty and the step count is
// that of the moment, until Finish asks again.
CRunRecord CDrive::Record() const {
  CRunRecord r;
  r.CommandLine = Options.CommandLine;
  r.Experiment = Experiment;
  r.WorldLabel = "none (a robot on " + Options.Port + ")";
  r.Limit = "seconds";
  r.LimitValue = Options.Seconds;
  r.TickMs = Step->TickMs();
  r.Trace = "trace.csv";
  r.Output = Dir;
  r.Robots = {Robot};
  r.StartTime = StartTime;
  r.EndTime = EndTime;
  r.Ticks = Step->Steps();
  return r;
}

// A null `end` means the drive has not ended, and status and exit code keep their defaults. The
// common text is parsed back so that the "drive" object can be added; json sorts its keys, so the
// file's order need not be that of RunJsonText.
bool CDrive::WriteRunJson(const CRunStatus* end, std::string& error) const {
  CRunRecord r = Record();
  if (end) {
    r.Status = StatusWord(*end);
    r.ExitStatus = ExitCode(*end);
  }
  json j = json::parse(RunJsonText(r));
  j["drive"] = {{"device", Options.Port},
                {"baud", Options.Baud},
                {"sensor_model", ModelJson(Model, Options.SensorModel)},
                {"tick_ms", Step->TickMs()},
                {"tick_measured", Options.TickMs == 0},
                {"max_speed", kDriveMaxSpeed}};
  return WriteRecordFile(Dir + "/run.json", j.dump(2) + "\n", error);
}

bool CDrive::WriteSummary(const CRunStatus& status, const std::vector<CGenerationRow>& rows,
                          std::string& error) const {
  CRunSummary s;
  s.Status = StatusWord(status);
  s.Finished = status.Ok();
  s.ExitStatus = ExitCode(status);
  s.Plugin = Identity;
  s.World = "none";
  s.Ticks = Step->Steps();
  s.TickMs = Step->TickMs();
  // The step count times the nominal tick, whatever the steps really took: 500 steps of 20 ms give
  // 10 s.
  s.SimulatedSeconds = static_cast<double>(Step->Steps()) * Step->TickMs() * 0.001;
  s.WallSeconds = Wall;
  s.TicksPerSecond = Wall > 0.0 ? static_cast<double>(Step->Steps()) / Wall : 0.0;
  // The fitness values are those of the last generation, not the best over the whole drive.
  if (!rows.empty()) {
    s.Generations = static_cast<int>(rows.size());
    s.BestFitness = rows.back().Max;
    s.AverageFitness = rows.back().Average;
  }
  if (Experiment.HasSeed()) s.Seed = Experiment.Options.Seed;
  s.Output = Dir;
  // A copy, since this method is const: the odometry goes into the summary and leaves Robot as it
  // was.
  CRobotRecord robot = Robot;
  robot.Distance = Step->Distance();
  robot.Returns = Step->Returns();
  json j = json::parse(SummaryJsonText(s, {robot}));
  const double steps = static_cast<double>(Step->Steps());
  // The share of late steps is a fraction here, 5 of 200 giving 0.025, where PrintSummary shows
  // 2.5 %. Both give 0 for a drive without steps.
  j["drive"] = {{"steps", Step->Steps()},
                {"late_steps", Step->LateSteps()},
                {"late_share", steps > 0 ? static_cast<double>(Step->LateSteps()) / steps : 0.0},
                {"distance", Step->Distance()},
                {"returns", Step->Returns()},
                {"ended", status.Ok() ? "finished" : status.Message},
                {"wheels_stopped", Stopped && !StopFailed && !Line.Lost()}};
  return WriteRecordFile(Dir + "/summary.json", j.dump(2) + "\n", error);
}

// A picture that fails is reported and added to status, which changes the exit code, but does not
// keep the other from being drawn.
void CDrive::DrawPictures(const std::vector<CGenerationRow>& rows, CRunStatus& status) {
  std::string error;
  // Strictly more: 10 steps draw nothing, 11 do.
  if (Step->Steps() > kPictureSteps) {
    // The odometry path over an empty arena around it.
    CWorld world;
    world.Name = "odometry";
    world.Arena.Walled = false;
    // Starting from -1 to 1 keeps the origin in view and gives a robot that hardly moved an arena
    // of some size. The size is one unit more than the span: x from -0.2 to 3 gives the bounds -1
    // and 3, so centre 1 and size 5.
    double x0 = -1.0, x1 = 1.0, z0 = -1.0, z1 = 1.0;
    for (const auto& run : Trace->Path())
      for (const CVec2& p : run) {
        x0 = std::min(x0, p.X), x1 = std::max(x1, p.X);
        z0 = std::min(z0, p.Z), z1 = std::max(z1, p.Z);
      }
    world.Arena.Center = {(x0 + x1) / 2, (z0 + z1) / 2};
    world.Arena.Size = {x1 - x0 + 1.0, z1 - z0 + 1.0};
    world.Robots.push_back({});
    CRobotPath path;
    path.Runs = Trace->Path();
    const BodyRecord& pose = Step->Pose();
    const std::string title = "odometry: " + std::to_string(Step->Steps()) + " steps, " + Identity;
    if (!DrawArenaPicture(world, {path}, ArenaVisitMap(world), {{{pose.x, pose.z}, pose.rotY}},
                          title, Dir + "/path.png", error)) {
      Fail(error);
      status.Add(CRunStatus::Failure(ERunEnd::WriteFailed, error));
    }
  }
  if (!rows.empty() &&
      !DrawFitnessPlot(rows, "fitness per generation: " + Identity, Dir + "/fitness.png", error)) {
    Fail(error);
    status.Add(CRunStatus::Failure(ERunEnd::WriteFailed, error));
  }
}

// Goes to Out whether or not Quiet is set, while messages go to Err.
void CDrive::PrintSummary(const CRunStatus& status, const std::vector<CGenerationRow>& rows) const {
  const double steps = static_cast<double>(Step->Steps());
  std::fprintf(Out, "plug-in:      %s\n", Identity.c_str());
  std::fprintf(Out, "robot:        %s at %u baud, sensor model %s\n", Options.Port.c_str(),
               Options.Baud, Model.Name.c_str());
  std::fprintf(Out, "steps:        %llu of %d ms%s\n",
               static_cast<unsigned long long>(Step->Steps()), Step->TickMs(),
               status.End == ERunEnd::Signalled ? " (interrupted)"
               : status.Ok()                    ? ""
                                                : " (the drive did not finish)");
  std::fprintf(Out, "late steps:   %llu (%.1f %%)\n",
               static_cast<unsigned long long>(Step->LateSteps()),
               steps > 0 ? 100.0 * static_cast<double>(Step->LateSteps()) / steps : 0.0);
  std::fprintf(Out, "wall:         %.3f s\n", Wall);
  std::fprintf(Out, "rate:         %.1f steps/s\n", Wall > 0.0 ? steps / Wall : 0.0);
  std::fprintf(Out, "odometry:     distance %.3f, returns to the start %llu\n", Step->Distance(),
               static_cast<unsigned long long>(Step->Returns()));
  if (!rows.empty())
    std::fprintf(Out, "generations:  %zu; last (%d): average fitness %.6f, best %.6f\n",
                 rows.size(), rows.back().Generation, rows.back().Average, rows.back().Max);
  std::fprintf(Out, "output:       %s\n", Dir.c_str());
  std::fflush(Out);
}

int CDrive::Finish() {
  // The wheels first, then the files.
  StopWheels();
  Run.End();
  CRunStatus status = Run.Status();
  // Added before the messages and files below, so that they tell of the interruption.
  if (const int signal = CRunSignals::Pending()) status.Add(CRunStatus::EndSignal(signal));
  if (status.End == ERunEnd::PluginFailed || status.End == ERunEnd::LineFailed)
    Fail(status.Message + "; the drive ended after step " + std::to_string(Step->Steps()));
  else if (status.End == ERunEnd::WriteFailed)
    Fail(status.Message);
  // When the run itself ended as WriteFailed, its message was printed just above; a second one for
  // the trace is left out.
  if (Trace->Failed() && status.End != ERunEnd::WriteFailed) {
    Fail(Trace->Problem());
    status.Add(CRunStatus::Failure(ERunEnd::WriteFailed, Trace->Problem()));
  }
  const std::vector<CGenerationRow> rows = NewGenerationRows(Dir, LogsBefore);
  DrawPictures(rows, status);
  // Released with every other file written: the learning plug-ins save
  // their best individuals then.
  Run.Simulation().ReleasePlugins();
  const std::string& saveBest = Experiment.Options.SaveBest;
  // A plug-in that ignored the variable was never going to write the file, so its absence is no
  // failure.
  if (!saveBest.empty() && std::find(Robot.Ignored.begin(), Robot.Ignored.end(),
                                     std::string(kSaveBestVariable)) == Robot.Ignored.end()) {
    const std::string now = FileStamp(RobotSaveBestPath(saveBest, 0));
    // An unchanged stamp means the file is left from before the loop; without that test an old
    // file would pass for this drive's result.
    if (now.empty() || now == SaveBestBefore) {
      const std::string message =
          RobotSaveBestPath(saveBest, 0) + ": robot 0's best individual could not be written";
      Fail(message);
      status.Add(CRunStatus::Failure(ERunEnd::WriteFailed, message));
    }
  }
  // Set before the records are written, since Record copies it into run.json.
  EndTime = UtcNow();
  std::string error;
  // If run.json fails, summary.json is not tried. Such a failure shows in the printed summary's
  // status and the exit code, not in a record already written.
  if (!WriteRunJson(&status, error) || !WriteSummary(status, rows, error)) {
    Fail(error);
    status.Add(CRunStatus::Failure(ERunEnd::WriteFailed, error));
  }
  PrintSummary(status, rows);
  return ExitCode(status);
}

}  // namespace

int DriveCommand(const std::vector<std::string>& args, std::FILE* out, std::FILE* err) {
  // Declared before `drive`, which keeps a reference to it, and so destroyed after it.
  CDriveOptions options;
  bool help = false;
  std::string error;
  if (!ParseDriveOptions(args, options, help, error)) {
    std::fprintf(err, "trivane-sim drive: %s\nTry 'trivane-sim drive --help'.\n", error.c_str());
    return 2;
  }
  if (help) return std::fputs(kDriveHelp, out), 0;
  options.CommandLine = {"trivane-sim", "drive"};
  options.CommandLine.insert(options.CommandLine.end(), args.begin(), args.end());
  CDrive drive(options, out, err);
  if (const int code = drive.Prepare()) return code;
  if (const int code = drive.Connect()) return code;
  // From the robot's first command on, a signal ends the drive after its
  // step, the wheels stopped and the files written.
  const CRunSignals endSignals;
  // Watches for a plug-in ending the process from its creation on. The destructor ends the watch
  // on every return below, while `drive`, which Exited is called on, still exists.
  struct CWatching {
    explicit CWatching(CRun& r) : Run(r) { Run.WatchExit(true); }
    ~CWatching() { Run.WatchExit(false); }
    CRun& Run;
  } watching(drive.Parts());
  if (const int code = drive.CreateRobot()) return code;
  drive.Loop();
  return drive.Finish();
}
