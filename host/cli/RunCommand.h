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
#include "GenerationCounter.h"
#include "GenerationLogReader.h"
#include "PictureModule.h"
#include "Run.h"
#include "RunObservers.h"
#include "RunRecord.h"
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
  std::uint64_t Trials = 0;   // returns that ended a trial (CRobot::Trials)
};

// One robot's generation log in a run.
struct CRunLog {
  bool Written = false;              // whether its plug-in wrote one
  std::vector<CGenerationRow> Rows;  // the generations it gained in the run
};

// What a run did: every figure of its summary.
struct CRunReport {
  CRunStatus Status;  // how it ended: the first failure, or the signal
  // Status's exit code: 0 finished; 1 a plug-in failed or a file could not
  // be written; 130, 143, 129 interrupted by SIGINT, SIGTERM, SIGHUP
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

  // Takes in how a part of the run ended (a file not written, say) and
  // sets the exit status from the whole.
  void Add(const CRunStatus& status);

  // Robot 0's generation log: the summary's generations and fitness.
  const CRunLog& FirstLog() const {
    static const CRunLog kNone;
    return Logs.empty() ? kNone : Logs.front();
  }
};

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
class CHeadlessRun : public CExitReport {
 public:
  CHeadlessRun(const CRunOptions& options, std::FILE* err);

  // Loads the world and resolves and opens the plug-ins, makes the run
  // folder and enters it. 0, or the exit code.
  int Prepare();
  // Creates one object per robot in the run folder (where the learning
  // plug-ins write their logs), names them on standard error, checks that
  // --generations has a log to count, and opens the trace. 0, or the exit code.
  int CreateRobots();
  // Ticks as fast as it can until the requested length, a signal to end
  // (SIGINT, SIGTERM, SIGHUP), a plug-in's failure in Step or a file that
  // can't be written, recording the trace and the paths and showing progress.
  void Loop();
  // Says why the run ended early, closes the trace, writes the pictures,
  // then releases the plug-in objects, and gathers the figures.
  CRunReport Finish();
  // For exit() called inside a plug-in during the run: the trace is closed;
  // names the plug-in (the process then ends with exit status 1).
  void Exited(const CRunStatus& status) override;
  // The run it drives.
  CRun& Run() { return Parts; }

 private:
  double Total() const;  // the length asked for, in ticks or generations
  // Opens the trace, writes run.json and adds the observers (the generation
  // counter when a plug-in writes a log). 0, or the exit code.
  int StartRecording(bool anyLog);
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
  // Says how the loop ended, when it ended early.
  void SayWhyItEnded(CRunReport& r);
  // The arena picture, and the fitness plot when the plug-in wrote a
  // generation log (read into r.Logs); a picture that cannot be written
  // makes the exit status 1.
  // Each robot's own generation log: the rows this run added.
  void ReadLogs(CRunReport& r) const;
  void WritePictures(const std::vector<CRobotMark>& marks, CRunReport& r);

  const CRunOptions& Options;
  std::FILE* Err;
  CWorkingDirectory Directory;  // first, so that it is restored last
  CRun Parts;                   // the session, the folder and its lock, the simulation
  CSession& Session;
  std::string Dir;                       // the run folder, absolute
  std::vector<std::string> RobotDirs;    // where each robot's plug-in works
  std::vector<CLogBaseline> LogsBefore;  // each robot's folder's logs before the run
  std::vector<bool> WritesLog;           // each robot's plug-in writes a generation log
  CSimulation* Sim = nullptr;
  std::vector<std::string> Identities;
  CTraceObserver Trace;
  std::optional<CPictureModuleAhead> PicturesAhead;  // loading while the run ticks
  CPathObserver Paths;
  CTrialObserver Trials;  // with --trials
  std::optional<CGenerationCounter> Generations;  // with a plug-in that writes a log
  double Wall = 0.0;
  CExperiment Experiment;
  std::vector<CRobotConfig> Configs;  // what each robot's object was given
  std::string StartTime;
  std::string TraceFile;                    // absolute
  std::vector<CRobotRecord> Robots;         // identities, taken while the objects live
  std::vector<std::string> SaveBestBefore;  // each robot's save file as it was, "" if none
};
