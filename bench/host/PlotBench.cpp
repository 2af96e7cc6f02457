// Time to draw and save the fitness plot of a generation log as it grows,
// up to logs with far more generations than the picture has pixel columns,
// and the arena picture of a path as long as a run keeps.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "Pictures.h"
#include "WorldFile.h"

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

// The default world with one robot's path of `points` points wandering over
// the arena (a Lissajous figure), and the visit map of it.
void BM_ArenaPicture(benchmark::State& state) {
  const CWorld world = DefaultWorld();
  CRobotPath path;
  path.Runs.emplace_back();
  CVisitMap visits = ArenaVisitMap(world);
  for (int k = 0; k < state.range(0); ++k) {
    const CVec2 p{8.0 * std::sin(0.0011 * k), 8.0 * std::sin(0.0017 * k)};
    path.Runs.back().push_back(p);
    visits.Add(p);
  }
  const std::string file = "/tmp/trivane-arena-bench.png";
  std::string error;
  for (auto _ : state)
    if (!SaveArenaPicture(world, {path}, visits, {{{0.0, 0.0}, 30.0}}, "bench", file, error))
      state.SkipWithError(error.c_str());
}
BENCHMARK(BM_ArenaPicture)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
