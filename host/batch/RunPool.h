// Runs many child processes, a given number at a time, until all have ended
// or a stop is asked for: then it starts no more, passes the signal on to the
// running ones and waits for them to end (so that their files are complete).
#pragma once

#include <csignal>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "BatchProcess.h"

struct CPoolTask {
  std::size_t Id = 0;
  CChildSpec Spec;
};

struct CPoolEnd {
  std::size_t Id = 0;
  bool Started = false;  // false: the child could not start (Error says why)
  std::string Error;
  CChildEnd End;
  double WallSeconds = 0.0;
};

// A request to stop, filled in by a signal handler: the last signal and how
// many have come.
struct CStopRequest {
  volatile std::sig_atomic_t Signal = 0;
  volatile std::sig_atomic_t Count = 0;
};

struct CPoolHooks {
  std::function<void(std::size_t id)> Started;
  // Just before a task starts; false: it is passed over (it says why itself).
  std::function<bool(std::size_t id)> Starting;
  std::function<void(const CPoolEnd&)> Ended;
  std::function<void()> Idle;  // a few times a second, for a progress display
};

// Runs the tasks in order, `jobs` at a time. A stop request stops the pool:
// each running child gets the signal, once for each one that came (a second
// Ctrl-C reaches the runs as a second one). Returns how many tasks were never
// started.
std::size_t RunPool(const std::vector<CPoolTask>& tasks, int jobs, const CPoolHooks& hooks,
                    const CStopRequest* stop);
