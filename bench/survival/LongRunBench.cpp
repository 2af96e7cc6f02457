// A long survival run in the default world, as `trivane-sim run survival`
// makes it, with the generator started from a given clock reading: how many
// pose changes the host refuses per million ticks, and whether the best
// fitness still changes once the first generations are over.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <map>

#include "Clock.h"
#include "Simulation.h"
#include "SurvivalPlugin.h"
#include "WorldFile.h"

namespace {

constexpr std::int64_t kTicks = 2000000;
constexpr int kLateFrom = 5;

void BM_LongSurvivalRun(benchmark::State& state) {
  const CWorld world = DefaultWorld();
  for (auto _ : state) {
    CFixedClock clock(1797731575 + state.range(0));
    CSurvivalPlugin plugin(clock);
    CSimulation sim(world, 10);
    CRobot& robot = sim.AddRobot(world.Robots[0], &plugin);
    std::int64_t firstRefused = -1;
    // Best fitness that any individual of each generation reached on its trial.
    std::map<int, float> best;
    for (std::int64_t t = 0; t < kTicks; ++t) {
      sim.Tick();
      if (firstRefused < 0 && robot.NonFinite > 0) firstRefused = t + 1;
      if (plugin.Lifetime == 0) continue;  // a reset: the new trial has no fitness yet
      float& b = best[plugin.Generation];
      b = std::max(b, plugin.Population.GetFitness(plugin.CurrentIndividual));
    }
    best.erase(plugin.Generation);  // the last generation is not complete
    int lateChanges = 0;
    for (auto it = best.begin(); it != best.end(); ++it) {
      const auto next = std::next(it);
      if (it->first >= kLateFrom && next != best.end() && next->second != it->second) ++lateChanges;
    }
    state.counters["refused_per_million"] =
        static_cast<double>(robot.NonFinite) * 1e6 / static_cast<double>(kTicks);
    state.counters["first_refused_tick"] = static_cast<double>(firstRefused);
    state.counters["generations"] = static_cast<double>(best.size());
    state.counters["best_changes_after_gen5"] = lateChanges;
    state.counters["best_last_gen"] = best.empty() ? 0.0 : best.rbegin()->second;
  }
}
BENCHMARK(BM_LongSurvivalRun)->DenseRange(0, 10)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
BENCHMARK_MAIN();
