#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "PluginLoader.h"
#include "Simulation.h"
#include "TestPaths.h"
#include "Trace.h"
#include "WorldFile.h"

namespace {

// The hash of the full trace of `ticks` ticks.
std::uint64_t TraceHash(CSimulation& sim, int ticks) {
  CTraceWriter trace;
  std::string error;
  trace.Open("", 1, error);
  for (int i = 0; i < ticks; ++i) {
    sim.Tick();
    trace.Record(sim);
  }
  return trace.Hash();
}

// Three wandering robots in the default world (fans of rays, a light, boxes
// turned at odd angles): the hash of the full trace of a fixed run.
std::uint64_t RunHash(const std::vector<CRobotStart>& starts, const std::string& plugin,
                      int ticks) {
  CWorld w = DefaultWorld();
  w.Robots = starts;
  CPluginObjects objects;
  std::string error;
  CSimulation sim(w, 10);
  for (const CRobotStart& s : w.Robots) sim.AddRobot(s, objects.Create(plugin, error));
  return TraceHash(sim, ticks);
}

std::uint64_t FixedRunHash(int ticks) {
  return RunHash({{{0, 0}, 0.0, ""}, {{-7, -7}, 45.0, ""}, {{7, 7.5}, 200.0, ""}},
                 TestPlugin("wander"), ticks);
}

TEST(Determinism, AFixedRunHashesToItsPinnedValue) {
  const std::uint64_t first = FixedRunHash(20000);
  const std::uint64_t second = FixedRunHash(20000);  // a second run in the same process
  EXPECT_EQ(first, second);
  std::printf("fixed run hash: 0x%016llx\n", static_cast<unsigned long long>(first));
  EXPECT_EQ(first, 0x07dc7d8646aedf71ull);
}

// Robots of a plug-in on a lattice in the default world, close enough to
// see, shade and bump into each other.
std::uint64_t LatticeRunHash(const std::string& plugin, int robots, int ticks) {
  std::vector<CRobotStart> starts;
  for (int i = 0; i < robots; ++i)
    starts.push_back({{-8.1 + (i % 10) * 1.8, -8.1 + (i / 10) * 1.8}, i * 37.0, ""});
  return RunHash(starts, plugin, ticks);
}

// Values taken from the simulation before its faster forms (the robots' grid,
// the upright motion step): they must not change.
TEST(Determinism, LatticeRunsHashToTheirPinnedValues) {
  struct Case {
    const char* name;
    std::string plugin;
    int robots;
    int ticks;
    std::uint64_t hash;
  };
  const Case cases[] = {
      {"the simulated Khepera alone", std::string(TRIVANE_PLUGIN_DIR) + "/DLL_Umbra.so", 1, 30000,
       0x9df88b0d0701f2e0ull},
      {"a crowd of sixty simulated Kheperas", std::string(TRIVANE_PLUGIN_DIR) + "/DLL_Umbra.so", 60,
       2000, 0xb8a499adadcfb551ull},
      {"a crowd of sixty wandering robots", TestPlugin("wander"), 60, 2000, 0x3bf3c964151890afull},
  };
  for (const Case& c : cases) {
    const std::uint64_t hash = LatticeRunHash(c.plugin, c.robots, c.ticks);
    std::printf("%s: 0x%016llx\n", c.name, static_cast<unsigned long long>(hash));
    EXPECT_EQ(hash, c.hash) << c.name;
  }
}

// A synchronous crowd of simulated Kheperas with noisy sensors and wheels,
// close enough to see, shade and bump into each other: the trace's hash on
// `threads` threads.
std::uint64_t SynchronousCrowdHash(std::size_t threads, EUpdate update, int ticks) {
  CWorld w;
  std::string error;
  EXPECT_TRUE(LoadWorldFromBuffer(
      R"({"robot": {"proximity": "khepera"}, "noise": {"proximity": 20, "ambient": 5, "wheels": 0.05}})",
      "crowd", w, error))
      << error;
  w.Update = update;
  w.Robots.clear();
  for (int i = 0; i < 100; ++i)
    w.Robots.push_back({{-8.1 + (i % 10) * 1.8, -8.1 + (i / 10) * 1.8}, i * 37.0, ""});
  CPluginObjects objects;
  CSimulation sim(w, 10);
  sim.SetThreads(threads);
  EXPECT_EQ(sim.Threads(), update == EUpdate::Synchronous ? threads : 1u);
  const std::string plugin = std::string(TRIVANE_PLUGIN_DIR) + "/DLL_Umbra.so";
  for (const CRobotStart& s : w.Robots) sim.AddRobot(s, objects.Create(plugin, error));
  return TraceHash(sim, ticks);
}

TEST(Determinism, ASynchronousCrowdGivesTheSameTraceOnAnyNumberOfThreads) {
  const std::uint64_t one = SynchronousCrowdHash(1, EUpdate::Synchronous, 1500);
  EXPECT_EQ(SynchronousCrowdHash(2, EUpdate::Synchronous, 1500), one);
  EXPECT_EQ(SynchronousCrowdHash(7, EUpdate::Synchronous, 1500), one);
  // The update matters: the same crowd ticked robot by robot differs, and
  // ignores the threads.
  const std::uint64_t sequential = SynchronousCrowdHash(1, EUpdate::Sequential, 1500);
  EXPECT_NE(sequential, one);
  EXPECT_EQ(SynchronousCrowdHash(7, EUpdate::Sequential, 1500), sequential);
}

}  // namespace
