// What a front end watches a run with: called before and after each tick and
// once at the run's end (the trace, the paths, the generation counter, the
// window's view, a serial line's log). Observers are called in the order
// they were added; the loop calls them through a plain pointer each, so a
// tick costs no more than the calls themselves.
#pragma once

#include "RunStatus.h"

class CSimulation;

class CRunObserver {
 public:
  // Whether BeforeTick is to be called: asked once, when the observer is added.
  virtual bool WantsBeforeTick() const { return false; }
  virtual void BeforeTick(const CSimulation& sim) { (void)sim; }
  // After each tick; false ends the run, with `status` set to why (Finished
  // when the run has gone its length).
  virtual bool AfterTick(const CSimulation& sim, CRunStatus& status) {
    (void)sim;
    (void)status;
    return true;
  }
  // Once, when the run ends (also when a plug-in ends the process: then
  // from inside its call).
  virtual void RunEnded(const CSimulation& sim, const CRunStatus& status) {
    (void)sim;
    (void)status;
  }

 protected:
  ~CRunObserver() = default;
};
