// Benchmarks of the learning plug-in. Both write the plug-in's files, so they
// run in a temporary working directory.
#include <benchmark/benchmark.h>

#include "PluginKit.h"
#include "Random.h"
#include "RobotPopulation.h"
#include "TempDir.h"

namespace {

// One host tick through the loaded library: Step(10 ms), read the six outputs,
// add them to the pose. Runs end and generations complete along the way, as
// in a simulation, so their cost is spread over the ticks.
void BM_StepThroughInterface(benchmark::State& state) {
  CTempWorkingDir dir;
  CPluginLibrary library;
  if (!library.Open(PluginPath("DLL_Pelomar_Khepera2"))) {
    state.SkipWithError(library.Error().c_str());
    return;
  }
  CPluginRobot robot(library.Create());
  robot.SetDistance(1, 0.4);
  robot.SetDistance(4, 0.7);
  for (auto _ : state) {
    benchmark::DoNotOptimize(robot.Step(10));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StepThroughInterface);

// One generation boundary of the default population (4 parents, 20 members):
// rank, statistics, fitness list (21 appends to "log"), ageing, breeding.
void BM_NewGeneration(benchmark::State& state) {
  CTempWorkingDir dir;
  CRandom random;
  CRecurrentNet net(8, 3, 2);
  CRobotPopulation population(random);
  population.Net = &net;
  population.Init(4, 1, 1500, 3, 0.5, 0.02, 0.002);
  double fitness = 1.0;
  for (auto _ : state) {
    for (int i = 0; i < population.Count; ++i) {
      auto* member = population.RobotMember(i);
      member->Fitness = fitness;
      member->RunsDone = 1;
      fitness = fitness * 1.37 - static_cast<int>(fitness * 1.37);
    }
    population.NewGeneration();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_NewGeneration)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
