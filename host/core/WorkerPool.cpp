#include "WorkerPool.h"

CWorkerPool::CWorkerPool(std::size_t parts) {
  for (std::size_t k = 1; k < parts; ++k) Threads.emplace_back([this, k] { Serve(k); });
}

CWorkerPool::~CWorkerPool() {
  {
    std::lock_guard<std::mutex> hold(Lock);
    Stopping = true;
  }
  Start.notify_all();
  for (std::thread& t : Threads) t.join();
}

void CWorkerPool::Run(std::size_t count,
                      const std::function<void(std::size_t, std::size_t, std::size_t)>& job) {
  const std::size_t parts = Parts();
  if (parts > 1) {
    {
      std::lock_guard<std::mutex> hold(Lock);
      Job = &job;
      Count = count;
      Pending = parts - 1;
      ++Generation;
    }
    Start.notify_all();
  }
  job(0, 0, PartBegin(1, parts, count));
  if (parts > 1) {
    std::unique_lock<std::mutex> hold(Lock);
    Finished.wait(hold, [this] { return Pending == 0; });
    Job = nullptr;
  }
}

void CWorkerPool::Serve(std::size_t part) {
  std::size_t seen = 0;
  for (;;) {
    const std::function<void(std::size_t, std::size_t, std::size_t)>* job;
    std::size_t count;
    {
      std::unique_lock<std::mutex> hold(Lock);
      Start.wait(hold, [&] { return Stopping || Generation != seen; });
      if (Stopping) return;
      seen = Generation;
      job = Job;
      count = Count;
    }
    const std::size_t parts = Parts();
    (*job)(part, PartBegin(part, parts, count), PartBegin(part + 1, parts, count));
    {
      std::lock_guard<std::mutex> hold(Lock);
      if (--Pending == 0) Finished.notify_one();
    }
  }
}
