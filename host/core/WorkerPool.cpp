#include "WorkerPool.h"

#include <chrono>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// How long a wait spins before it sleeps.
constexpr auto kSpin = std::chrono::microseconds(50);

// Spins until done() or kSpin has passed; returns done().
template <class F>
bool SpinFor(F&& done) {
  const auto until = std::chrono::steady_clock::now() + kSpin;
  for (;;) {
    for (int k = 0; k < 64; ++k) {
      if (done()) return true;
#if defined(__SSE2__)
      _mm_pause();
#endif
    }
    if (std::chrono::steady_clock::now() > until) return done();
  }
}

}  // namespace

CWorkerPool::CWorkerPool(std::size_t parts) {
  for (std::size_t k = 1; k < parts; ++k) Threads.emplace_back([this, k] { Serve(k); });
}

CWorkerPool::~CWorkerPool() {
  {
    std::lock_guard<std::mutex> hold(Lock);
    Stopping = true;
    Start.notify_all();
  }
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
      Pending.store(parts - 1);
      Generation.fetch_add(1);
      Start.notify_all();
    }
  }
  job(0, 0, PartBegin(1, parts, count));
  if (parts > 1) {
    // The lock is taken even after a spin that saw every part done: each part
    // let go of it after its work, so what the parts wrote is seen here by
    // any checker of locks too.
    SpinFor([this] { return Pending.load() == 0; });
    std::unique_lock<std::mutex> hold(Lock);
    Finished.wait(hold, [this] { return Pending.load() == 0; });
  }
}

void CWorkerPool::Serve(std::size_t part) {
  std::size_t seen = 0;
  for (;;) {
    SpinFor([&] { return Generation.load() != seen || Stopping.load(); });
    const std::function<void(std::size_t, std::size_t, std::size_t)>* job;
    std::size_t count;
    {
      std::unique_lock<std::mutex> hold(Lock);
      Start.wait(hold, [&] { return Stopping.load() || Generation.load() != seen; });
      if (Stopping.load()) return;
      seen = Generation.load();
      job = Job;
      count = Count;
    }
    const std::size_t parts = Parts();
    (*job)(part, PartBegin(part, parts, count), PartBegin(part + 1, parts, count));
    std::lock_guard<std::mutex> hold(Lock);
    if (Pending.fetch_sub(1) == 1) Finished.notify_one();
  }
}
