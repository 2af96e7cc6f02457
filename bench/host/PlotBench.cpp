// Time to draw and save the fitness plot of a generation log as it grows,
// up to logs with far more generations than the picture has pixel columns.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "Pictures.h"

namespace {

std::vector<CGenerationRow> SmoothLog(int generations) {
  std::vector<CGenerationRow> rows;
  for (int g = 1; g <= generations; ++g) {
    const double average = 100.0 * std::sqrt(g) + (g * 7919 % 50);
    rows.push_back({g, average, 20.0 + g % 10, average * 1.3 + g % 100, 1});
  }
  return rows;
}

void BM_FitnessPlot(benchmark::State& state) {
  const std::vector<CGenerationRow> rows = SmoothLog(static_cast<int>(state.range(0)));
  const std::string file = "/tmp/trivane-plot-bench.png";
  std::string error;
  for (auto _ : state)
    if (!SaveFitnessPlot(rows, "bench", file, error)) state.SkipWithError(error.c_str());
}
BENCHMARK(BM_FitnessPlot)->Arg(100)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
