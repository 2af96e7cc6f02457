/*
 * Starts tasks in list order while a slot is free, then looks at each running child for its end,
 * sleeps 20 ms and repeats. The loop ends when nothing runs and either the list is used up or a
 * stop was asked for. All hooks are called from this one loop.
 */
#include "RunPool.h"

#include <time.h>

#include <chrono>

namespace {

struct CRunning {
  std::size_t Id;
  pid_t Pid;
  std::chrono::steady_clock::time_point Start;
};

double SecondsSince(std::chrono::steady_clock::time_point t) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

}  // namespace

std::size_t RunPool(const std::vector<CPoolTask>& tasks, int jobs, const CPoolHooks& hooks,
                    const CStopRequest* stop) {
  std::vector<CRunning> running;
  std::size_t next = 0;
  std::sig_atomic_t forwarded = 0;  // signals passed on so far
  if (jobs < 1) jobs = 1;
  while (true) {
    const std::sig_atomic_t count = stop ? stop->Count : 0;
    const std::sig_atomic_t signal = count > 0 ? stop->Signal : 0;
    // No child starts once a stop is seen, so every child still running gets each signal; two
    // presses between looks are sent as two.
    for (; forwarded < count; ++forwarded)
      for (const CRunning& r : running) SignalChild(r.Pid, signal);
    while (signal == 0 && next < tasks.size() && running.size() < static_cast<std::size_t>(jobs)) {
      const CPoolTask& task = tasks[next++];
      if (hooks.Starting && !hooks.Starting(task.Id)) continue;
      CPoolEnd end;
      end.Id = task.Id;
      const auto start = std::chrono::steady_clock::now();
      const pid_t pid = StartChild(task.Spec, end.Error);
      if (pid < 0) {
        if (hooks.Ended) hooks.Ended(end);
        continue;
      }
      running.push_back({task.Id, pid, start});
      if (hooks.Started) hooks.Started(task.Id);
    }
    if (running.empty() && (signal != 0 || next >= tasks.size())) break;
    for (std::size_t i = 0; i < running.size();) {
      // The index moves on only past a child still running, since erasing shifts the next one into
      // its place.
      CPoolEnd end;
      if (!ChildEnded(running[i].Pid, end.End)) {
        ++i;
        continue;
      }
      end.Id = running[i].Id;
      end.Started = true;
      end.WallSeconds = SecondsSince(running[i].Start);
      running.erase(running.begin() + static_cast<std::ptrdiff_t>(i));
      if (hooks.Ended) hooks.Ended(end);
    }
    if (hooks.Idle) hooks.Idle();
    // A short sleep: a signal cuts it short, and a run's end is seen soon enough.
    const timespec pause{0, 20 * 1000 * 1000};
    ::nanosleep(&pause, nullptr);
  }
  // Tasks passed over or failing to start were taken too: 3 of 5 taken returns 2.
  return tasks.size() - next;
}
