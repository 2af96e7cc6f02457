// One progress display for a whole batch on standard error: runs done,
// running and failed, ticks per second over all runs and the time left. On
// a terminal one line redrawn a few times a second; otherwise a line every
// few seconds and one for each run that ends.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

#include "ProgressLine.h"

// The ticks per second of a run's last progress line ("progress: 42% 420/1000
// ticks, 1.2M ticks/s, ...") in its standard error; 0 when there is none.
double LastReportedRate(const std::string& stderrText);

// Whether a line of a run's standard error is one of its progress lines.
bool IsProgressLine(const std::string& line);

// How a run of the batch ended, as the progress counts it.
enum class EBatchRunEnd { Finished, Failed, Interrupted };

class CBatchProgress {
 public:
  using ClockFn = CProgressLine::ClockFn;  // seconds on a monotonic clock

  // total: the runs this batch starts (skipped ones not counted).
  CBatchProgress(std::FILE* out, bool quiet, bool terminal, std::size_t total, ClockFn clock = {});

  void Started();
  // A run's end: ticks it ran, how it ended, and a line about it (kept off
  // a terminal's redrawn line).
  void Ended(std::uint64_t ticks, EBatchRunEnd end, const std::string& note);
  void Ended(std::uint64_t ticks, bool failed, const std::string& note) {
    Ended(ticks, failed ? EBatchRunEnd::Failed : EBatchRunEnd::Finished, note);
  }
  // The running runs' ticks per second together, as they last reported them;
  // shown instead of the ended runs' average while runs are going.
  void SetRunningRate(double ticksPerSecond) { RunningRate = ticksPerSecond; }
  void Update();  // draws when it is time to
  void Finish();  // the last state, and the end of the line

  // The text of one report, for tests.
  // The rate is runningRate when it is above 0, else ticks over seconds;
  // interrupted runs are counted apart from failed ones when there are any.
  static std::string Line(std::size_t done, std::size_t running, std::size_t failed,
                          std::size_t total, std::uint64_t ticks, double seconds,
                          double runningRate = 0.0, std::size_t interrupted = 0);

 private:
  void Draw();

  CProgressLine Printer;
  std::size_t Total, Done = 0, Running = 0, Failed = 0, Interrupted = 0;
  std::uint64_t Ticks = 0;
  double RunningRate = 0.0;
};
