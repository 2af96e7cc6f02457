#include <benchmark/benchmark.h>

#include <cstdio>

#include "MotionStep.h"
#include "PluginKit.h"
#include "SensorModel.h"

namespace {

// One host tick of DLL_Umbra: Step(10), the six outputs read and added to the
// pose. Sensor 1 sees an obstacle, so every tick is an arc.
void BM_UmbraStep(benchmark::State& state) {
  CPluginLibrary lib;
  if (!lib.Open(PluginPath("DLL_Umbra"))) {
    state.SkipWithError(lib.Error().c_str());
    return;
  }
  CPluginRobot robot(lib.Create());
  robot.SetDistance(1, 0.5);
  robot.SetPose({0.0, 0.0, 0.0, 5.0, 30.0, -2.0});
  for (auto _ : state) {
    PoseChange6 d = robot.Step(10);
    benchmark::DoNotOptimize(d);
  }
}
BENCHMARK(BM_UmbraStep);

// The motion step alone, for an arc and for a straight move, under body angles.
void BM_MotionStep(benchmark::State& state) {
  const int right = static_cast<int>(state.range(0));
  motion::CBodyAngles angles{5.0, 30.0, -2.0};
  int left = 50;
  for (auto _ : state) {
    benchmark::DoNotOptimize(left);
    benchmark::DoNotOptimize(angles);
    motion::PoseChange d = motion::MoveRobot(left, right, 60, 60, 0.01, angles);
    benchmark::DoNotOptimize(d);
  }
}
BENCHMARK(BM_MotionStep)->Arg(35)->Arg(50)->ArgNames({"right"});

// The sensor model for eight sensors.
void BM_SensorModel(benchmark::State& state) {
  double distances[8] = {0.1, 0.3, 0.5, 0.7, 0.9, 1.1, 1000000.0, 0.25};
  int readings[8];
  for (auto _ : state) {
    benchmark::DoNotOptimize(distances);
    for (int i = 0; i < 8; ++i) readings[i] = motion::ProximityReading(distances[i]);
    benchmark::DoNotOptimize(readings);
  }
}
BENCHMARK(BM_SensorModel);

}  // namespace

BENCHMARK_MAIN();
