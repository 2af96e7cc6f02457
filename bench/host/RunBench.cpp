// The run layer's own cost per tick: the loop of CRun (the signal check, the
// observers, the fault policy's nets held) over the same 1,000,000 ticks of
// DLL_Umbra as BM_HeadlessTick, which calls CSimulation::Tick alone, so the
// difference is the layer's.
#include <benchmark/benchmark.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "Run.h"

namespace {

// Does nothing, as cheaply as an observer can.
class CIdleObserver : public CRunObserver {
 public:
  bool AfterTick(const CSimulation&, CRunStatus&) override { return true; }
};

void BM_RunTick(benchmark::State& state) {
  const std::string dir = "/tmp/trivane-run-bench";
  ::mkdir(dir.c_str(), 0755);
  if (::chdir(dir.c_str()) != 0) return state.SkipWithError("no scratch folder");
  CRun run;
  std::string error;
  if (!run.Prepare("", std::string(TRIVANE_PLUGIN_DIR) + "/DLL_Umbra.so", error) ||
      !run.CreateRobots(10, nullptr, nullptr, "", error))
    return state.SkipWithError(error.c_str());
  CIdleObserver observers[3];
  for (int i = 0; i < state.range(0); ++i) run.Observe(observers[i]);
  const CRun::CTicking ticking(run);
  for (auto _ : state) run.Tick(1);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RunTick)->Arg(0)->Arg(3)->Iterations(1000000);

}  // namespace

BENCHMARK_MAIN();
