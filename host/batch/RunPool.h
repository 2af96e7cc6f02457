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

struct CPoolHooks {
  std::function<void(std::size_t id)> Started;
  std::function<void(const CPoolEnd&)> Ended;
  std::function<void()> Idle;  // a few times a second, for a progress display
};

// Runs the tasks in order, `jobs` at a time. *stop, when it becomes non-zero
// (a signal number, set by a signal handler), stops the pool: each running
// child gets that signal, once for each new value. Returns how many tasks
// were never started.
std::size_t RunPool(const std::vector<CPoolTask>& tasks, int jobs, const CPoolHooks& hooks,
                    const volatile std::sig_atomic_t* stop);
