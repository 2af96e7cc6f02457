// A batch's folder and what its runs left there: each run's summary.json,
// the batch's record of each attempt (exit status, the tail of standard
// error), the table batch.csv, and the statistics the plots show.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "BatchProcess.h"
#include "ExperimentFile.h"
#include "GenerationLogReader.h"

// Where things live in a batch folder.
struct CBatchLayout {
  std::string Root;  // absolute
  std::string RunDir(const CBatchRun& run) const { return Root + "/runs/" + run.Folder; }
  std::string ErrPath(const CBatchRun& run) const { return Root + "/logs/" + run.Folder + ".err"; }
  std::string OutPath(const CBatchRun& run) const { return Root + "/logs/" + run.Folder + ".out"; }
  std::string RecordPath(const CBatchRun& run) const {
    return Root + "/logs/" + run.Folder + ".json";
  }
  std::string Csv() const { return Root + "/batch.csv"; }
  std::string Failures() const { return Root + "/failures.txt"; }
};

// Refuses a batch folder that already holds anything but a batch's own
// files and folders (runs/, logs/, slurm/, batch.csv, failures.txt, the
// plots, the lock), naming them, unless force is given.
bool CheckBatchFolder(const CBatchLayout& layout, bool force, std::string& error);

// Makes runs/ and logs/ in the batch folder; false with a message.
bool PrepareBatchFolder(const CBatchLayout& layout, std::string& error);

// Whether the run's summary.json says it finished.
bool RunFinished(const CBatchLayout& layout, const CBatchRun& run);

// Clears what an unfinished attempt left, so that the run starts afresh.
bool ClearRun(const CBatchLayout& layout, const CBatchRun& run, std::string& error);

// The batch's record of one attempt, written when the run's process ends.
struct CAttempt {
  bool Started = true;
  std::string Error;  // why it could not start
  CChildEnd End;
  double WallSeconds = 0.0;
};
bool WriteAttempt(const CBatchLayout& layout, const CBatchRun& run, const CAttempt& attempt,
                  std::string& error);

// A run as the folders tell it.
struct CRunOutcome {
  // "finished", "interrupted", "failed", "not run", or (collected) "running"
  std::string Status;
  std::optional<int> ExitStatus;
  std::string StderrTail;  // for a failed or interrupted run
  // From summary.json, when there is one.
  std::optional<double> Generations, BestFitness, AverageFitness, Ticks, TickMs, SimulatedSeconds,
      WallSeconds, TicksPerSecond, Distance, Bumps, Returns, Trials, Refused;
  std::string Plugin;
};
// attempt: this process's own record of the run's last attempt, for when the
// record file could not be written (a full disk): the run is then failed or
// interrupted, not "not run".
CRunOutcome ReadOutcome(const CBatchLayout& layout, const CBatchRun& run,
                        const CAttempt* attempt = nullptr);

// The run as the collected results tell it: as ReadOutcome, but a run that
// was started (its standard error is there) and left neither a record nor a
// summary.json (a job array's task on a full disk), and that no process
// holds any more, has failed rather than not run; one that another process
// holds (a batch at work on it) is "running".
CRunOutcome CollectedOutcome(const CBatchLayout& layout, const CBatchRun& run,
                             const CAttempt* attempt = nullptr);

// The line of a run's standard error that says most: the last one that is
// not a pointer to --help.
std::string FailureReason(const std::string& stderrTail);

// batch.csv: one row per run, every parameter, seed, world, status and summary figure.
bool WriteBatchCsv(const CBatchLayout& layout, const CBatchExperiment& experiment,
                   const std::vector<CBatchRun>& runs, const std::vector<CRunOutcome>& outcomes,
                   std::string& error);

// Mean and the half-width of the 95 % confidence interval of the mean
// (Student's t with n - 1 degrees of freedom); zero width for one value.
struct CMeanBand {
  double Mean = 0.0;
  double HalfWidth = 0.0;
  std::size_t Count = 0;
};
CMeanBand MeanWithBand(const std::vector<double>& values);

// The two-sided 95 % quantile of Student's t with `df` degrees of freedom.
double StudentT95(std::size_t df);

// Quartiles (linear between order statistics), whiskers at the furthest
// values within 1.5 interquartile ranges of the box.
struct CBoxStats {
  double Q1 = 0.0, Median = 0.0, Q3 = 0.0, LowWhisker = 0.0, HighWhisker = 0.0;
};
CBoxStats BoxStats(std::vector<double> values);

// A parameter set's replicates, per generation: mean best and mean average fitness.
struct CGenerationBand {
  int Generation = 0;
  CMeanBand Best, Average;
};
struct CParameterSet {
  std::string Name;               // the set's folder-name part; "" when there is one set
  std::vector<std::size_t> Runs;  // indices into the batch's runs
  std::vector<CGenerationBand> Generations;
  std::vector<double> FinalBest;  // final best fitness of each finished replicate
  // Interrupted replicates whose generations so far are in Generations too,
  // and every replicate whose log is.
  std::size_t Interrupted = 0, Logged = 0;
  // Each finished replicate's generation log (robot 0's), in the set's run order.
  std::vector<std::vector<CGenerationRow>> Replicates;
};
// A robustness batch's condition (its parameter set): per replicate (seed
// and start) the share of its trials that lasted their full time and its
// mean fitness.
struct CRobustnessCondition {
  std::string Name;
  std::vector<double> Survived;  // 0 ... 1, per finished replicate with trials
  std::vector<double> Fitness;   // the run's average fitness, per finished replicate
};
// The share of a run's trials (trials.csv) that lasted `ticks` or more, and
// how many trials it had; no share without trials.
struct CTrialShare {
  std::optional<double> Share;
  std::size_t Trials = 0;
};
CTrialShare ReadTrialShare(const CBatchLayout& layout, const CBatchRun& run, int ticks);
std::vector<CRobustnessCondition> GroupConditions(const CBatchLayout& layout,
                                                  const CBatchExperiment& experiment,
                                                  const std::vector<CBatchRun>& runs,
                                                  const std::vector<CRunOutcome>& outcomes);

std::vector<CParameterSet> GroupParameterSets(const CBatchLayout& layout,
                                              const std::vector<CBatchRun>& runs,
                                              const std::vector<CRunOutcome>& outcomes);
