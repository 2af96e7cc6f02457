// Speed of the survival plug-in: one living Step through the loaded library's
// interface (network, fitness, motion and the ranking of all 20 individuals),
// and one generation change of the population.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <iostream>

#include "PluginKit.h"
#include "SurvivalPlugin.h"
#include "SurvivalPopulation.h"

namespace {

void BM_LivingStep(benchmark::State& state) {
  CPluginLibrary library;
  if (!library.Open(PluginPath("DLL_Pelomar_Khepera1"))) {
    state.SkipWithError(library.Error().c_str());
    return;
  }
  CPluginRobot robot(library.Create());
  auto* plugin = static_cast<CSurvivalPlugin*>(robot.Get());
  // Feedback weights 0 (gene value 32768) keep the speeds bounded; the other
  // genes stay random.
  CSurvivalIndividual* first = plugin->Population.IndividualAt(0);
  for (int g : {9, 10, 19, 20}) {
    for (int bit = 0; bit < 16; ++bit) first->SetChar((g - 1) * 16 + bit, bit == 0 ? '1' : '0');
  }
  for (int i = 0; i < 8; ++i) robot.SetDistance(i, 0.5 + 0.1 * i);
  for (auto _ : state) {
    plugin->Lifetime = 0;  // stay in the first trial: every tick a living one
    robot.Step(10);
  }
  benchmark::DoNotOptimize(robot.Body());
  robot.Release();
}
BENCHMARK(BM_LivingStep);

void BM_NextGeneration(benchmark::State& state) {
  CFixedClock clock(1700000000);
  CSurvivalRandom random(clock);
  CSurvivalPopulation population(random);
  population.Init(20, 320, 16);
  population.RandomizeAll();
  for (auto _ : state) {
    state.PauseTiming();
    for (int i = 0; i < 20; ++i) population.IndividualAt(i)->SetFitness(static_cast<float>(i % 7));
    population.RankAll();
    state.ResumeTiming();
    population.NextGeneration();
  }
  benchmark::DoNotOptimize(population.GetRank(0));
}
BENCHMARK(BM_NextGeneration)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
