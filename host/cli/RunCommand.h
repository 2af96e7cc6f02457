// `trivane-sim run`: a headless simulation in its own output folder, with
// progress on standard error and a summary on standard output.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CommandLine.h"
#include "GenerationLogReader.h"
#include "PathRecorder.h"
#include "PictureModule.h"
#include "RunFolder.h"
#include "RunRecord.h"
#include "Session.h"
#include "Simulation.h"
#include "Trace.h"
#include "WorkingDirectory.h"

// Runs to the end; returns the exit code (0 done, 1 bad world, plug-in or
// file, 2 usage, 130 interrupted). The process's current directory is
// restored afterwards.
int RunSimulation(const CRunOptions& options, std::FILE* out, std::FILE* err);

// One robot's figures at the end of a run.
struct CRunRobot {
  std::string Plugin;  // the object's identity line
  double Distance = 0.0;
  std::uint64_t Bumps = 0;
  std::uint64_t Returns = 0;
  std::uint64_t Refused = 0;  // pose changes that were not finite numbers
};

// One robot's generation log in a run.
struct CRunLog {
  bool Written = false;              // whether its plug-in wrote one
  std::vector<CGenerationRow> Rows;  // the generations it gained in the run
};

// What a run did: every figure of its summary.
struct CRunReport {
  // 0 finished; 1 a plug-in failed or a file could not be written; 130, 143,
  // 129 interrupted by SIGINT, SIGTERM, SIGHUP
  int ExitStatus = 0;
  bool Interrupted = false;
  bool Failed = false;     // ended early: a plug-in failed, or a file could not be written
  std::string WorldLabel;  // the world file, or "default (built-in)"
  std::string WorldName;
  std::uint64_t Ticks = 0;
  int TickMs = 0;
  double SimulatedSeconds = 0.0;
  double WallSeconds = 0.0;
  std::vector<CRunRobot> Robots;
  std::vector<CRunLog> Logs;          // each robot's, in robot order (empty: none read)
  std::string Output;                 // the run folder, absolute
  std::string TraceFile;              // absolute
  std::vector<std::string> Pictures;  // absolute paths
  std::optional<std::uint32_t> Seed;  // robot 0's, when a seed was given
  std::string Clock;                  // the plug-ins' clock, when an option set it

  // Robot 0's generation log: the summary's generations and fitness.
  const CRunLog& FirstLog() const {
    static const CRunLog kNone;
    return Logs.empty() ? kNone : Logs.front();
  }
};

// The run folder: `requested` (created if missing), or a new folder
// runs/<date>-<time>-<label> with -2, -3 ... when taken; dir is absolute.
// False with a message when it cannot be made.
bool MakeRunFolder(const std::string& requested, const std::string& label, std::string& dir,
                   std::string& error);

// "finished", "interrupted" or "failed".
std::string RunStatusOf(const CRunReport& report);
// The figures of summary.json for a report (the robots' come separately).
CRunSummary RunSummaryOf(const CRunReport& report);

// Prints the summary lines of a run.
void PrintRunSummary(const CRunReport& report, std::FILE* out);

// A run's phases, in the order RunSimulation calls them. A phase that fails
// prints its message and returns the exit code; RunSimulation stops there,
// and destroying the run releases the plug-in objects in the run folder and
// returns to the directory that was current.
class CHeadlessRun {
 public:
  CHeadlessRun(const CRunOptions& options, std::FILE* err);

  // Loads the world and resolves and opens the plug-ins, makes the run
  // folder and enters it. 0, or the exit code.
  int Prepare();
  // Creates one object per robot in the run folder (where the learning
  // plug-ins write their logs), names them on standard error, checks that
  // --generations has a log to count, and opens the trace. 0, or the exit code.
  int CreateRobots();
  // Ticks until the requested length, a signal to end (SIGINT, SIGTERM,
  // SIGHUP), a plug-in's failure in Step or a file that can't be written,
  // recording the trace and the paths and showing progress.
  void Loop();
  // Says why the run ended early, closes the trace, writes the pictures,
  // then releases the plug-in objects, and gathers the figures.
  CRunReport Finish();
  // For exit() called inside a plug-in during the run: closes the trace,
  // names the plug-in and ends the process with exit status 1.
  [[noreturn]] void EndAfterExit();

 private:
  double Total() const;  // the length asked for, in ticks or generations
  // Says which given variables each robot's plug-in ignored; an individual
  // file it did not load is an error. 0, or the exit code.
  int CheckConfigs();
  // run.json as it stands (at the start, and again at the end).
  CRunRecord Record(const CRunReport* end) const;
  // Whether the best individuals were saved where asked: a file that was not
  // written makes the exit status 1.
  void CheckSavedBest(CRunReport& r);
  // summary.json and the final run.json; a record not written makes the exit
  // status 1.
  void WriteRecords(CRunReport& r);
  bool Stopped() const;  // a plug-in failed, or a log has no room to grow
  // A robot whose plug-in writes a log is back at the start: counts the
  // generations and checks that the log has room to grow.
  void RunEnded(std::size_t robot);
  // The arena picture, and the fitness plot when the plug-in wrote a
  // generation log (read into r.Logs); a picture that cannot be written
  // makes the exit status 1.
  // Each robot's own generation log: the rows this run added.
  void ReadLogs(CRunReport& r) const;
  void WritePictures(const std::vector<CRobotMark>& marks, CRunReport& r);

  const CRunOptions& Options;
  std::FILE* Err;
  CWorkingDirectory Directory;  // first, so that it is restored last
  CSession Session;
  std::string Dir;  // the run folder, absolute
  CRunFolderLock Lock;
  std::vector<std::string> RobotDirs;    // where each robot's plug-in works
  std::vector<CLogBaseline> LogsBefore;  // each robot's folder's logs before the run
  std::vector<bool> WritesLog;           // each robot's plug-in writes a generation log
  std::vector<std::size_t> RobotRows;    // each robot's generations so far, with --generations
  std::string Fault;                     // how a plug-in failed, when it did
  std::string NoRoom;                    // the log that could not grow, when one could not
  std::unique_ptr<CSimulation> Sim;
  std::vector<std::string> Identities;
  CTraceWriter Trace;
  std::optional<CPictureModuleAhead> PicturesAhead;  // loading while the run ticks
  CPathRecorder Paths;
  CVisitMap Visits;      // everywhere the robots have been, for the arena picture
  std::size_t Rows = 0;  // generations completed, with --generations
  double Wall = 0.0;
  CExperiment Experiment;
  std::vector<CRobotConfig> Configs;  // what each robot's object was given
  std::string StartTime;
  std::string TraceFile;                    // absolute
  std::vector<CRobotRecord> Robots;         // identities, taken while the objects live
  std::vector<std::string> SaveBestBefore;  // each robot's save file as it was, "" if none
};
