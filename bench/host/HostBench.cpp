// Ticks per second of the host with the real plug-ins, and the host's own
// cost per tick (sensors and the swept move) as robots and obstacles grow.
#include <benchmark/benchmark.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "PluginLoader.h"
#include "Simulation.h"
#include "Trace.h"
#include "WorldFile.h"

namespace {

bool Exists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

// Runs in a scratch folder: the learning plug-in writes its logs there.
void EnterScratch() {
  static bool done = false;
  if (done) return;
  const std::string dir = "/tmp/trivane-host-bench";
  ::mkdir(dir.c_str(), 0755);
  if (::chdir(dir.c_str()) == 0) done = true;
}

// The plug-in in file driving one robot at the default world's start, run in
// the scratch folder; false, with the benchmark skipped, when it is not built.
bool AddPluginRobot(benchmark::State& state, const char* file, const CWorld& world,
                    CPluginObjects& objects, CSimulation& sim) {
  const std::string path = std::string(TRIVANE_PLUGIN_DIR) + "/" + file;
  if (!Exists(path)) {
    state.SkipWithError("plug-in not built");
    return false;
  }
  EnterScratch();
  std::string error;
  sim.AddRobot(world.Robots[0], objects.Create(path, error));
  return true;
}

void BM_HeadlessTick(benchmark::State& state, const char* file) {
  const CWorld world = DefaultWorld();
  CPluginObjects objects;
  CSimulation sim(world, 10);
  if (!AddPluginRobot(state, file, world, objects, sim)) return;
  for (auto _ : state) sim.Tick();
  state.SetItemsProcessed(state.iterations());
  state.counters["bumps"] = static_cast<double>(sim.Robot(0).Bumps);
}
// A fixed number of ticks, so that every build times the same stretch of the path.
BENCHMARK_CAPTURE(BM_HeadlessTick, umbra, "DLL_Umbra.so")->Iterations(1000000);
BENCHMARK_CAPTURE(BM_HeadlessTick, genetic, "DLL_Pelomar_Khepera2.so");
BENCHMARK_CAPTURE(BM_HeadlessTick, survival, "DLL_Pelomar_Khepera1.so");

// The same with the world's sensor model, noise or a reflectance set: the
// cost of each against BM_HeadlessTick/umbra.
enum class EModelled { Khepera, KheperaNoise, Reflectance };
CWorld ModelledWorld(EModelled kind) {
  CWorld world = DefaultWorld();
  if (kind != EModelled::Reflectance) world.Robot.Proximity = motion::KheperaProximity();
  if (kind == EModelled::KheperaNoise) world.Noise = {20.0, 5.0, 0.05};
  // The cylinder the host's own benchmark circles round.
  if (kind == EModelled::Reflectance) world.Cylinders[0].Reflectance = 0.5;
  return world;
}
void BM_HeadlessTickModelled(benchmark::State& state, EModelled kind) {
  const CWorld world = ModelledWorld(kind);
  CPluginObjects objects;
  CSimulation sim(world, 10);
  if (!AddPluginRobot(state, "DLL_Umbra.so", world, objects, sim)) return;
  for (auto _ : state) sim.Tick();
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK_CAPTURE(BM_HeadlessTickModelled, khepera, EModelled::Khepera)->Iterations(1000000);
BENCHMARK_CAPTURE(BM_HeadlessTickModelled, khepera_noise, EModelled::KheperaNoise)
    ->Iterations(1000000);
BENCHMARK_CAPTURE(BM_HeadlessTickModelled, reflectance, EModelled::Reflectance)
    ->Iterations(1000000);

// The host's part of a tick without any plug-in: the sensors refreshed and a
// move applied (forward and turning, so the robot circles near obstacles).
void HostTicks(benchmark::State& state, CSimulation& sim) {
  const std::array<double, 6> turn = {0.0, 0.0, 0.0, 0.0, 0.4, 0.0};
  for (auto _ : state) {
    for (std::size_t i = 0; i < sim.RobotCount(); ++i) {
      CRobot& r = sim.Robot(i);
      sim.RefreshSensors(r);
      const double h = r.Body.rotY * 0.017453292519943295;
      std::array<double, 6> d = turn;
      d[0] = std::sin(h) * 0.01;
      d[2] = std::cos(h) * 0.01;
      sim.ApplyMove(r, d);
    }
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_HostCostPerTick(benchmark::State& state) {
  const CWorld world = DefaultWorld();
  CSimulation sim(world, 10);
  CRobotStart start = world.Robots[0];
  start.Position = {-2.5, 1.5};  // circling round the cylinder at (-4, 1.5)
  sim.AddRobot(start, nullptr);
  HostTicks(state, sim);
}
BENCHMARK(BM_HostCostPerTick);

// The same path with the world's sensor model, noise or a reflectance: the
// host's own cost of each per robot and tick (no plug-in, so the path and
// the geometry are those of BM_HostCostPerTick).
void BM_HostCostPerTickModelled(benchmark::State& state, EModelled kind) {
  CSimulation sim(ModelledWorld(kind), 10);
  CRobotStart start = sim.World().Robots[0];
  start.Position = {-2.5, 1.5};
  sim.AddRobot(start, nullptr);
  HostTicks(state, sim);
}
BENCHMARK_CAPTURE(BM_HostCostPerTickModelled, khepera, EModelled::Khepera);
BENCHMARK_CAPTURE(BM_HostCostPerTickModelled, khepera_noise, EModelled::KheperaNoise);
BENCHMARK_CAPTURE(BM_HostCostPerTickModelled, reflectance, EModelled::Reflectance);

// Ticks of the simulated Khepera in the default world, each recorded by a
// trace writer on `file` ("": the writer that only hashes the text); the
// seconds from the first tick to the writer's close, or -1 with the
// benchmark skipped.
double TracedTicks(benchmark::State& state, const std::string& file, const CTraceFormat& format) {
  const CWorld world = DefaultWorld();
  CPluginObjects objects;
  CSimulation sim(world, 10);
  if (!AddPluginRobot(state, "DLL_Umbra.so", world, objects, sim)) return -1.0;
  std::string error;
  CTraceWriter trace;
  if (!trace.Open(file, format, error)) {
    state.SkipWithError(error.c_str());
    return -1.0;
  }
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    sim.Tick();
    trace.Record(sim);
  }
  trace.Close();
  benchmark::DoNotOptimize(trace.Hash());
  state.SetItemsProcessed(state.iterations());
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A tick of the simulated Khepera with its trace row: the plug-in's pose
// columns only, with the world columns, and with those compressed; over the
// same 1,000,000 ticks as BM_HeadlessTick/umbra, so the difference is a row's
// cost. The rows become text on the writer's own thread: the time per tick is
// the loop's (with a second core free, the row's hand-over alone), and
// "with_close" per tick adds the wait for the writer's last rows at Close,
// which on one core is the whole text's cost.
void BM_TracedTick(benchmark::State& state) {
  CTraceFormat format;
  format.WorldColumns = state.range(0) != 0;
  format.Gzip = state.range(1) != 0;
  const std::string file = format.Gzip ? "bench-trace.csv.gz" : "bench-trace.csv";
  const double seconds = TracedTicks(state, file, format);
  if (seconds < 0.0) return;
  state.counters["with_close"] =
      benchmark::Counter(seconds / static_cast<double>(state.iterations()) * 1e9);
  std::remove(file.c_str());
}
BENCHMARK(BM_TracedTick)
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({1, 1})
    ->ArgNames({"world", "gzip"})
    ->Iterations(1000000);

// The same ticks with the writer that only hashes the text (no file): each
// row becomes text on the loop's thread, so the time per tick less
// BM_HeadlessTick/umbra's is one row's text.
void BM_TraceTextTick(benchmark::State& state) {
  CTraceFormat format;
  format.WorldColumns = state.range(0) != 0;
  TracedTicks(state, "", format);
}
BENCHMARK(BM_TraceTextTick)->Arg(0)->Arg(1)->ArgNames({"world"})->Iterations(1000000);

// Robots at `starts` in the default world, each driven by the simulated
// Khepera (umbra:1) or by the host's test moves (umbra:0): the cost of one
// tick of all of them.
void CrowdTicks(benchmark::State& state, const std::vector<CRobotStart>& starts) {
  const bool withUmbra = state.range(0) == 1;
  const std::string path = std::string(TRIVANE_PLUGIN_DIR) + "/DLL_Umbra.so";
  if (withUmbra && !Exists(path)) {
    state.SkipWithError("DLL_Umbra not built");
    return;
  }
  CWorld world = DefaultWorld();
  world.Robots = starts;
  CPluginObjects objects;
  std::string error;
  CSimulation sim(world, 10);
  for (const CRobotStart& s : world.Robots)
    sim.AddRobot(s, withUmbra ? objects.Create(path, error) : nullptr);
  if (withUmbra) {
    for (auto _ : state) sim.Tick();
    state.SetItemsProcessed(state.iterations());
  } else {
    HostTicks(state, sim);
  }
}

// Twenty robots four units apart.
void BM_TwentyRobots(benchmark::State& state) {
  std::vector<CRobotStart> starts;
  for (int i = 0; i < 20; ++i)
    starts.push_back({{-8.0 + (i % 5) * 4.0 + 0.5, -7.5 + (i / 5) * 4.0}, i * 37.0, ""});
  CrowdTicks(state, starts);
}
BENCHMARK(BM_TwentyRobots)->Arg(0)->Arg(1)->ArgNames({"umbra"})->Iterations(5000);

// A square world with N obstacles at a constant density (one per 16 square
// units), with numbers of every digit, the robot at its centre.
CWorld ObstacleWorld(int n) {
  const double side = std::sqrt(16.0 * n) + 6.0;
  CWorld world;
  world.Arena.Size = {side, side};
  std::uint32_t seed = 7;
  auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return (seed >> 8) / 16777216.0;
  };
  while (static_cast<int>(world.Boxes.size() + world.Cylinders.size()) < n) {
    const CVec2 c{(next() - 0.5) * (side - 2.0), (next() - 0.5) * (side - 2.0)};
    if (Length(c) < 2.5) continue;
    if (world.Cylinders.size() < world.Boxes.size())
      world.Cylinders.push_back({c, 0.2 + next() * 0.5});
    else
      world.Boxes.push_back({c, {0.3 + next(), 0.3 + next()}, next() * 180.0});
  }
  world.Robots.push_back({{0.0, 0.0}, 0.0, ""});
  world.Robots[0].Position = {0.0, 0.0};
  return world;
}

// The host's cost per tick among N obstacles: it should follow what is near.
void BM_ObstacleCount(benchmark::State& state) {
  const CWorld world = ObstacleWorld(static_cast<int>(state.range(0)));
  CSimulation sim(world, 10);
  CRobotStart start = world.Robots[0];
  sim.AddRobot(start, nullptr);
  HostTicks(state, sim);
  state.counters["primitives"] = static_cast<double>(sim.Index().Primitives().size());
}
BENCHMARK(BM_ObstacleCount)->Arg(10)->Arg(1000)->Arg(100000);

// A hundred robots on a lattice 1.8 units apart, close enough to see,
// shade and bump into each other.
void BM_HundredRobots(benchmark::State& state) {
  std::vector<CRobotStart> starts;
  for (int i = 0; i < 100; ++i)
    starts.push_back({{-8.1 + (i % 10) * 1.8, -8.1 + (i / 10) * 1.8}, i * 37.0, ""});
  CrowdTicks(state, starts);
}
BENCHMARK(BM_HundredRobots)->Arg(0)->Arg(1)->ArgNames({"umbra"})->Iterations(3000);

// Ten thousand simulated Kheperas three units apart in a walled 300 x 300
// arena at 10 ms ticks: the wall time of one world tick, robot by robot
// (synchronous:0) or in the synchronous update on `threads` threads.
void BM_TenThousandRobots(benchmark::State& state) {
  const std::string path = std::string(TRIVANE_PLUGIN_DIR) + "/DLL_Umbra.so";
  if (!Exists(path)) {
    state.SkipWithError("DLL_Umbra not built");
    return;
  }
  CWorld world;
  world.Arena.Size = {300.0, 300.0};
  world.Update = state.range(0) == 1 ? EUpdate::Synchronous : EUpdate::Sequential;
  for (int i = 0; i < 10000; ++i)
    world.Robots.push_back({{-148.5 + (i % 100) * 3.0, -148.5 + (i / 100) * 3.0}, i * 37.0, ""});
  CPluginObjects objects;
  std::string error;
  CSimulation sim(world, 10);
  sim.SetThreads(static_cast<std::size_t>(state.range(1)));
  for (const CRobotStart& s : world.Robots) sim.AddRobot(s, objects.Create(path, error));
  for (auto _ : state) sim.Tick();
  state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_TenThousandRobots)
    ->ArgsProduct({{0}, {1}})
    ->ArgsProduct({{1}, {1, 2, 4, 8, 15}})
    ->ArgNames({"synchronous", "threads"})
    ->Iterations(300)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// Loading a world file of N obstacles (one a line, numbers to a thousandth,
// as a generated world would be written) and building the simulation of it.
void BM_LoadWorld(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const double side = std::sqrt(16.0 * n) + 6.0;
  std::uint32_t seed = 11;
  auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return (seed >> 8) / 16777216.0;
  };
  char line[160];
  std::snprintf(line, sizeof line, "{\"name\": \"many\", \"arena\": {\"size\": [%.3f, %.3f]},\n",
                side, side);
  std::string text = line;
  std::string boxes, cylinders;
  for (int i = 0; i < n;) {
    const double x = (next() - 0.5) * (side - 2.0), z = (next() - 0.5) * (side - 2.0);
    if (std::hypot(x, z) < 2.5) continue;
    if (i++ % 2 == 0) {
      std::snprintf(line, sizeof line,
                    "%s{\"center\": [%.3f, %.3f], \"size\": [%.3f, %.3f], \"angle\": %.3f}",
                    boxes.empty() ? "" : ",\n", x, z, 0.3 + next(), 0.3 + next(), next() * 180.0);
      boxes += line;
    } else {
      std::snprintf(line, sizeof line, "%s{\"center\": [%.3f, %.3f], \"radius\": %.3f}",
                    cylinders.empty() ? "" : ",\n", x, z, 0.2 + next() * 0.5);
      cylinders += line;
    }
  }
  text += "\"boxes\": [\n" + boxes + "],\n\"cylinders\": [\n" + cylinders +
          "],\n\"robots\": [{\"start\": [0, 0]}]}\n";
  const std::string file = "/tmp/trivane-host-bench-world-" + std::to_string(n) + ".json";
  if (std::FILE* f = std::fopen(file.c_str(), "wb")) {
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
  }
  for (auto _ : state) {
    CWorld loaded;
    std::string error;
    if (!LoadWorldFile(file, loaded, error)) {
      state.SkipWithError(error.c_str());
      return;
    }
    CSimulation sim(loaded, 10);
    benchmark::DoNotOptimize(sim.Index().Primitives().data());
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_LoadWorld)->Arg(100000)->Unit(benchmark::kMillisecond);

// Writing a world of N obstacles as run.json writes it: the text handed on
// in pieces of 64 KiB or so.
void BM_WriteWorld(benchmark::State& state) {
  const CWorld world = ObstacleWorld(static_cast<int>(state.range(0)));
  std::size_t bytes = 0;
  for (auto _ : state) {
    std::string piece;
    bytes = 0;
    AppendWorldJson(world, 2, piece, [&](std::string& text) {
      bytes += text.size();
      text.clear();
    });
    bytes += piece.size();
    benchmark::DoNotOptimize(piece.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes * state.iterations()));
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_WriteWorld)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
