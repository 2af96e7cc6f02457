// What a run folder records besides the trace: run.json, how the run was
// made (command line, program, seed, clock, parameters, world, plug-ins,
// times, how it ended), and summary.json, every figure of the printed summary.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Experiment.h"
#include "SourceVersion.h"
#include "World.h"

// Now as ISO 8601 in UTC, to the second: "2026-12-20T09:30:36Z".
std::string UtcNow();

struct CRobotRecord {
  std::size_t Index = 0;
  std::string PluginPath;
  std::string Name, Version, Author, Description;
  std::string Identity;  // the summary's one line
  CVariableList Variables;
  std::vector<std::string> Ignored;  // given variables the plug-in did not take up
  double Distance = 0.0;
  std::uint64_t Bumps = 0, Returns = 0, Refused = 0, Trials = 0;
};

struct CRunRecord {
  std::vector<std::string> CommandLine;
  CExperiment Experiment;
  std::string WorldLabel;
  const CWorld* World = nullptr;  // the world as loaded (null when there is none)
  std::string Limit;              // "ticks", "seconds" or "generations"
  double LimitValue = 0.0;
  int TickMs = 0;
  std::string Trace;  // file name inside the folder
  int TraceEvery = 1;
  std::string Output;
  std::vector<CRobotRecord> Robots;
  std::string StartTime, EndTime;  // EndTime empty while the run goes on
  std::uint64_t Ticks = 0;
  std::string Status = "running";  // then "finished", "interrupted" or "failed"
  int ExitStatus = 0;
};

struct CRunSummary {
  std::string Status;  // "finished", "interrupted" or "failed"
  bool Finished = false;
  int ExitStatus = 0;
  std::string Plugin;  // robot 0's identity line
  std::string World;
  std::uint64_t Ticks = 0;
  int TickMs = 0;
  double SimulatedSeconds = 0.0, WallSeconds = 0.0, TicksPerSecond = 0.0;
  std::optional<int> Generations;
  std::optional<double> BestFitness, AverageFitness;
  std::optional<std::uint32_t> Seed;
  std::string Output;
};

// The JSON texts, pretty-printed, ending with a line end.
std::string RunJsonText(const CRunRecord& run);
std::string SummaryJsonText(const CRunSummary& summary, const std::vector<CRobotRecord>& robots);

// Writes text to path through a temporary file renamed into place, so a
// reader never sees half a record; false with a message.
bool WriteRecordFile(const std::string& path, const std::string& text, std::string& error);

// Writes RunJsonText(run) the same way, the world (run.World) written
// straight into the file piece by piece: a world of many obstacles then
// never stands in memory as text.
bool WriteRunJson(const std::string& path, const CRunRecord& run, std::string& error);
