// Experiment files: the runs of a batch as JSON, checked like world files
// (one message with the file and the offending field's path), and their
// expansion into the cartesian product of worlds, parameter values and seeds.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

enum class EBatchLimit { Ticks, Seconds, Generations };

inline constexpr int kBatchTraceEvery = 100;  // "trace_every" when the file has none

struct CBatchExperiment {
  std::string Name;    // "name", or the file's stem
  std::string Plugin;  // a short name, or an absolute path
  // "default" or an absolute path; the label is what folders and batch.csv call it.
  std::vector<std::string> Worlds;
  std::vector<std::string> WorldLabels;
  EBatchLimit Limit = EBatchLimit::Generations;
  std::string LimitValue;  // as the run command takes it
  std::vector<std::uint32_t> Seeds;
  // Each parameter with its values as text, in the file's order.
  std::vector<std::pair<std::string, std::vector<std::string>>> Params;
  // World-file numbers swept by their path ("robot.sensor_range"), values
  // as text, in the file's order: each run then has a world of its own.
  std::vector<std::pair<std::string, std::vector<std::string>>> WorldParams;
  int Starts = 0;       // N: every condition and seed from N drawn start poses
  std::string LoadAll;  // an individual file for --load-all (absolute), or empty
  std::string LoadOne;  // the same for --load-one
  int TrialTicks = 0;   // a trial this long survived; 0: MaxRuntime (1500) + 1
  // A batch's runs keep every 100th tick and the ticks with events: full
  // traces of many runs fill the page cache faster than the disk takes them.
  int TraceEvery = kBatchTraceEvery;
  int TickMs = 0;  // 0: the run's default
  std::string Clock = "simulated";
};

// One run of a batch: its place in the product and its folder's name.
struct CBatchRun {
  std::size_t Index = 0;
  std::size_t World = 0;  // index into CBatchExperiment::Worlds
  std::vector<std::pair<std::string, std::string>> Params;
  std::vector<std::pair<std::string, std::string>> WorldParams;
  std::uint32_t Seed = 0;
  int Start = -1;  // the drawn start's number, or -1 for the world's own
  // Whether the run has a world of its own (world params or a drawn start).
  bool OwnWorld() const { return !WorldParams.empty() || Start >= 0; }
  std::string SetName;  // the parameter set: world and parameters, without the seed
  std::string Folder;   // SetName and the seed
};

// Whether a batch may have this name: its folder batches/<name> is then
// inside batches/ (not ".", "..", nor a path).
bool IsBatchName(const std::string& name);

// Parses and checks an experiment. Relative world and plug-in paths are
// relative to baseDir. On failure returns false and sets error to e.g.
// "exp.json: at /params/MutationsRate/1: expected a number or a string, found null".
bool LoadExperimentFromBuffer(std::string_view text, const std::string& fileName,
                              const std::string& baseDir, CBatchExperiment& experiment,
                              std::string& error);

// Reads the file and loads it; a missing file is an error too.
bool LoadExperimentFile(const std::string& path, CBatchExperiment& experiment, std::string& error);

// A copy of the experiment that needs nothing outside `dir`: its world files
// copied into dir/worlds/ (same names, so the same folder names), the plug-in
// and the name as read, written to dir/experiment.json. A job array's tasks
// read it, so that only the batch folder must be on shared storage.
bool FreezeExperiment(const std::string& sourcePath, const CBatchExperiment& experiment,
                      const std::string& dir, std::string& frozenPath, std::string& error);

// The runs: worlds outermost, then each parameter and each world parameter
// in order, then seeds, starts innermost.
std::vector<CBatchRun> ExpandRuns(const CBatchExperiment& experiment);

// The run command's arguments for one run (without the program), writing into outDir.
// The run is not quiet: the batch reads the rate from its progress lines.
std::vector<std::string> RunArguments(const CBatchExperiment& experiment, const CBatchRun& run,
                                      const std::string& outDir);

// Whether the batch tests robustness (world params or starts): its runs
// then write trials.csv, and the batch draws robustness.png.
bool IsRobustnessBatch(const CBatchExperiment& experiment);
// The trial length that counts as surviving.
int SurvivalTicks(const CBatchExperiment& experiment);
