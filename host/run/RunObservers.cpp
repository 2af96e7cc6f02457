#include "RunObservers.h"

#include <utility>

bool CTraceObserver::AfterTick(const CSimulation& sim, CRunStatus& status) {
  Writer.Record(sim);
  if (!Writer.Failing()) return true;
  status = CRunStatus::Failure(ERunEnd::WriteFailed, "");
  return false;
}

void CTraceObserver::RunEnded(const CSimulation&, const CRunStatus&) {
  if (Closed) return;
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
