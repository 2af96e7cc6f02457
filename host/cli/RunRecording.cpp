// The run's records and the checks of what its plug-in objects made of the
// experiment's variables: the parts of CHeadlessRun about repeatability.
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

#include "ExitCode.h"
#include "IndividualFileCheck.h"
#include "RunCommand.h"
#include "WorldFile.h"

namespace {

// Lets a plug-in return null for a descriptive string; building a std::string from null would be
// undefined.
const char* OrEmpty(const char* s) { return s != nullptr ? s : ""; }

bool Has(const std::vector<std::string>& names, const char* name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// A file's identity and last change, to tell whether it was written since:
// "" when there is no such file.
std::string FileStamp(const std::string& path) {
  // Joins inode, size and modification time, as in "71:2048:1700000000.25". The inode reveals a
  // file replaced by renaming even if its size is the same. The text is meant for comparing for
  // equality, not for sorting.
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return "";
  return std::to_string(st.st_ino) + ":" + std::to_string(st.st_size) + ":" +
         std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec);
}

const char* LimitName(ELimit limit) {
  return limit == ELimit::Ticks ? "ticks" : limit == ELimit::Seconds ? "seconds" : "generations";
}

}  // namespace

void CRunReport::Add(const CRunStatus& status) {
  Status.Add(status);
  // The exit code is worked out anew from the combined status, not from the part just added, so an
  // earlier ending still has its say.
  ExitStatus = ExitCode(Status);
}

std::string RunStatusOf(const CRunReport& r) {
  // An interruption takes precedence: a run stopped by a signal that also failed to write a file
  // reads "interrupted". A run that reached its full length but could not write a file reads
  // "failed".
  return r.Interrupted ? "interrupted" : r.ExitStatus != 0 ? "failed" : "finished";
}

CRunSummary RunSummaryOf(const CRunReport& r) {
  CRunSummary s;
  s.Status = RunStatusOf(r);
  s.Finished = s.Status == "finished";
  s.ExitStatus = r.ExitStatus;
  s.Plugin = r.Robots.empty() ? "" : r.Robots.front().Plugin;
  s.World = r.WorldLabel;
  s.Ticks = r.Ticks;
  s.TickMs = r.TickMs;
  s.SimulatedSeconds = r.SimulatedSeconds;
  s.WallSeconds = r.WallSeconds;
  // A run too short to measure gives 0 instead of a division by zero. Otherwise 6000 ticks in 1.5
  // seconds give 4000.
  s.TicksPerSecond = r.WallSeconds > 0.0 ? static_cast<double>(r.Ticks) / r.WallSeconds : 0.0;
  const CRunLog& log = r.FirstLog();
  // A log that was written but gained no rows counts as 0 generations, while the fitness figures
  // stay unset. Without a log all three stay unset.
  if (log.Written) s.Generations = static_cast<int>(log.Rows.size());
  if (!log.Rows.empty()) {
    // Both fitness figures come from the last row the run added, not from a search over all its
    // rows.
    s.BestFitness = log.Rows.back().Max;
    s.AverageFitness = log.Rows.back().Average;
  }
  s.Seed = r.Seed;
  s.Output = r.Output;
  return s;
}

int CHeadlessRun::CheckConfigs() {
  const std::string& saveBest = Experiment.Options.SaveBest;
  // Configs, the simulation's robots and Session.PluginPaths are read with the same index, so they
  // must be in the same robot order. The plug-in's strings are copied into Robots here, because
  // the objects are released before the final records need them.
  for (std::size_t i = 0; i < Configs.size(); ++i) {
    TrivaneInterface* p = Sim->Robot(i).Plugin;
    CRobotRecord robot;
    robot.Index = i;
    robot.PluginPath = Session.PluginPaths[i];
    robot.Name = OrEmpty(p->GetName());
    robot.Version = OrEmpty(p->GetVersion());
    robot.Author = OrEmpty(p->GetAuthor());
    robot.Description = OrEmpty(p->GetDescription());
    robot.Identity = IdentityLine(p);
    robot.Variables = Configs[i].Given;
    robot.Ignored = Configs[i].Ignored;
    Robots.push_back(robot);
    std::string note, error;
    // The first robot whose ignored variables count as an error ends the check; a mere note is
    // printed and the loop goes on.
    if (!ReviewIgnored(Experiment, i, robot.Name, IgnoredByRobot(Configs), note, error)) {
      std::fprintf(Err, "trivane-sim: %s\n", error.c_str());
      return 1;
    }
    if (!note.empty()) std::fprintf(Err, "trivane-sim: %s\n", note.c_str());
    const bool saves = !saveBest.empty() && !Has(Configs[i].Ignored, kSaveBestVariable);
    // An entry is added even for a robot that saves nothing, so that CheckSavedBest can use the
    // robot's index. For a robot that does save, "" means its file did not exist yet.
    SaveBestBefore.push_back(saves ? FileStamp(RobotSaveBestPath(saveBest, i)) : "");
  }
  return 0;
}

void CHeadlessRun::CheckSavedBest(CRunReport& r) {
  const std::string& saveBest = Experiment.Options.SaveBest;
  if (saveBest.empty()) return;
  for (std::size_t i = 0; i < Configs.size(); ++i) {
    // A plug-in that ignored the save variable was never going to write the file, so its absence
    // is not a failure.
    if (Has(Configs[i].Ignored, kSaveBestVariable)) continue;
    const std::string path = RobotSaveBestPath(saveBest, i);
    const std::string now = FileStamp(path);
    std::string message, reason;
    // A missing file and one whose stamp equals that from CheckConfigs both mean nothing was
    // saved: a file left by an earlier run does not pass for this one's.
    if (now.empty() || now == SaveBestBefore[i])
      message = path + ": robot " + std::to_string(i) + "'s best individual could not be written";
    else if (!CheckIndividualFile(path, reason))
      // A full disk leaves the file empty or cut short, though its time changed.
      message = path + ": robot " + std::to_string(i) +
                "'s best individual was not written whole (" + reason + ")";
    if (message.empty()) continue;
    std::fprintf(Err, "trivane-sim: %s\n", message.c_str());
    // The loop continues after a failure, so each robot's missing or damaged file gets its own
    // message.
    r.Add(CRunStatus::Failure(ERunEnd::WriteFailed, message));
  }
}

CRunRecord CHeadlessRun::Record(const CRunReport* end) const {
  CRunRecord record;
  record.CommandLine = Options.CommandLine;
  record.Experiment = Experiment;
  record.WorldLabel = Session.WorldLabel;
  // The record points at the session's world instead of copying it, so it must not outlive the
  // session.
  record.World = &Session.World;
  record.Limit = LimitName(Options.Limit);
  record.LimitValue = Options.LimitValue;
  record.TickMs = Options.TickMs;
  record.Trace = std::filesystem::path(TraceFile).filename().string();
  record.TraceEvery = Options.TraceEvery;
  record.Output = Dir;
  record.Robots = Robots;
  record.StartTime = StartTime;
  // Without a report the record keeps its defaults: status "running", no end time and zero ticks.
  if (end != nullptr) {
    record.EndTime = UtcNow();
    record.Ticks = end->Ticks;
    record.Status = RunStatusOf(*end);
    record.ExitStatus = end->ExitStatus;
  }
  return record;
}

void CHeadlessRun::WriteRecords(CRunReport& r) {
  // Robots has held identities since CheckConfigs; the figures are filled in now, since
  // summary.json takes its per-robot values and totals from these records.
  for (std::size_t i = 0; i < Robots.size() && i < r.Robots.size(); ++i) {
    Robots[i].Distance = r.Robots[i].Distance;
    Robots[i].Bumps = r.Robots[i].Bumps;
    Robots[i].Returns = r.Robots[i].Returns;
    Robots[i].Refused = r.Robots[i].Refused;
    Robots[i].Trials = r.Robots[i].Trials;
  }
  std::string error;
  // The lambda holds error by reference. The write is its argument and so runs first, which means
  // the message is already there when the body reads it.
  auto written = [&](bool ok) {
    if (ok) return;
    std::fprintf(Err, "trivane-sim: %s\n", error.c_str());
    r.Add(CRunStatus::Failure(ERunEnd::WriteFailed, error));
  };
  // run.json first: summary.json then tells whether every file was written.
  written(WriteRunJson(Dir + "/run.json", Record(&r), error));
  written(WriteRecordFile(Dir + "/summary.json", SummaryJsonText(RunSummaryOf(r), Robots), error));
}
