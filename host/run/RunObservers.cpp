/*
 * Gathers a run's records tick by tick; at its end the trace is closed and the trials are written,
 * each once even if RunEnded is called again.
 */
#include "RunObservers.h"

#include <cstdio>

#include <utility>

bool CTraceObserver::AfterTick(const CSimulation& sim, CRunStatus& status) {
  Writer.Record(sim);
  if (!Writer.Failing()) return true;
  status = CRunStatus::Failure(ERunEnd::WriteFailed, "");
  return false;
}

void CTraceObserver::RunEnded(const CSimulation&, const CRunStatus&) {
  if (Closed) return;
  // Set first, so that a second call cannot overwrite CloseFailed.
  Closed = true;
  CloseFailed = !Writer.Close();
}

void CPathObserver::Begin(const CSimulation& sim, CVisitMap visits) {
  Paths.Begin(sim);
  Visits = std::move(visits);
}

bool CPathObserver::AfterTick(const CSimulation& sim, CRunStatus&) {
  Paths.Record(sim);
  Visits.Record(sim);
  return true;
}

bool CTrialObserver::AfterTick(const CSimulation& sim, CRunStatus&) {
  if (sim.RobotCount() == 0 || !(sim.Robot(0).Events & kEventReturn)) return true;
  // Since starts at 0 and moves to each return: returns at ticks 120 and 300 give the lengths 120
  // and 180.
  Lengths.push_back(sim.Ticks() - Since);
  Since = sim.Ticks();
  return true;
}

void CTrialObserver::RunEnded(const CSimulation&, const CRunStatus&) {
  if (Written || Path.empty()) return;
  Written = true;
  std::string text = "ticks\n";
  for (std::uint64_t n : Lengths) text += std::to_string(n) + "\n";
  if (std::FILE* f = std::fopen(Path.c_str(), "wb")) {
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
  }
}
