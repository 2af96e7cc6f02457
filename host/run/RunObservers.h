// The observers most front ends record a run with: its trace, and the
// robots' paths with everywhere they have been (for the arena picture).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "PathRecorder.h"
#include "RunObserver.h"
#include "Trace.h"
#include "VisitMap.h"

// A trace row after each tick; a trace that cannot be written ends the run
// (what failed is said when it is closed, at the run's end).
class CTraceObserver : public CRunObserver {
 public:
  bool AfterTick(const CSimulation& sim, CRunStatus& status) override;
  // Closes the trace: also when a plug-in ends the process, to keep it.
  void RunEnded(const CSimulation& sim, const CRunStatus& status) override;

  CTraceWriter Writer;
  bool Closed = false;
  bool CloseFailed = false;  // the last rows could not be written
};

// The robots' paths and the visit map, from the robots' starts on.
class CPathObserver : public CRunObserver {
 public:
  // Starts the paths at the robots' poses.
  void Begin(const CSimulation& sim, CVisitMap visits);
  bool AfterTick(const CSimulation& sim, CRunStatus& status) override;

  CPathRecorder Paths;
  CVisitMap Visits;
};

// The first robot's trials: the ticks between its returns to the start (a
// learning plug-in's runs). The last, unfinished one is not a trial. At the
// run's end writes them to `Path` (trials.csv: one column "ticks").
class CTrialObserver : public CRunObserver {
 public:
  bool AfterTick(const CSimulation& sim, CRunStatus& status) override;
  void RunEnded(const CSimulation& sim, const CRunStatus& status) override;

  std::string Path;
  std::vector<std::uint64_t> Lengths;
  std::uint64_t Since = 0;  // the tick the current trial began after
  bool Written = false;
};
