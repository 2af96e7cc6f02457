// A small pool of threads that runs one job over a range split into fixed
// parts: part k of n always covers the same indices, so work that keeps
// per-part state gives the same result on every run. The calling thread
// does part 0 itself; Run returns once every part is done. A job of a tick
// lasts well under a millisecond, so the threads spin a little while for
// the next one before they sleep, and the caller spins for the last part.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class CWorkerPool {
 public:
  // `parts` parts of work (at least 1): parts - 1 threads besides the caller.
  explicit CWorkerPool(std::size_t parts);
  ~CWorkerPool();
  CWorkerPool(const CWorkerPool&) = delete;
  CWorkerPool& operator=(const CWorkerPool&) = delete;

  std::size_t Parts() const { return Threads.size() + 1; }
  // Calls job(part, begin, end) for each part of [0, count), in parallel.
  void Run(std::size_t count,
           const std::function<void(std::size_t, std::size_t, std::size_t)>& job);
  // Where part `part` of `parts` starts in [0, count).
  static std::size_t PartBegin(std::size_t part, std::size_t parts, std::size_t count) {
    return count * part / parts;
  }

 private:
  void Serve(std::size_t part);

  std::vector<std::thread> Threads;
  std::mutex Lock;
  std::condition_variable Start, Finished;
  const std::function<void(std::size_t, std::size_t, std::size_t)>* Job = nullptr;
  std::size_t Count = 0;
  std::atomic<std::size_t> Generation{0};  // one more for each Run
  std::atomic<std::size_t> Pending{0};     // parts still running in this Run
  std::atomic<bool> Stopping{false};
};
