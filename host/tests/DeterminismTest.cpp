#include <gtest/gtest.h>

#include <cstdio>

#include "PluginLoader.h"
#include "Simulation.h"
#include "TestPaths.h"
#include "Trace.h"
#include "WorldFile.h"

namespace {

// Three wandering robots in the default world (fans of rays, a light, boxes
// turned at odd angles): the hash of the full trace of a fixed run.
std::uint64_t FixedRunHash(int ticks) {
  CWorld w = DefaultWorld();
  w.Robots = {{{0, 0}, 0.0, ""}, {{-7, -7}, 45.0, ""}, {{7, 7.5}, 200.0, ""}};
  CPluginObjects objects;
  std::string error;
  CSimulation sim(w, 10);
  for (const CRobotStart& s : w.Robots)
    sim.AddRobot(s, objects.Create(TestPlugin("wander"), error));
  CTraceWriter trace;
  trace.Open("", 1, error);
  for (int i = 0; i < ticks; ++i) {
    sim.Tick();
    trace.Record(sim);
  }
  return trace.Hash();
}

TEST(Determinism, AFixedRunHashesToItsPinnedValue) {
  const std::uint64_t first = FixedRunHash(20000);
  const std::uint64_t second = FixedRunHash(20000);  // a second run in the same process
  EXPECT_EQ(first, second);
  std::printf("fixed run hash: 0x%016llx\n", static_cast<unsigned long long>(first));
  EXPECT_EQ(first, 0x71af7385571c90d3ull);
}

// Robots of a plug-in on a lattice in the default world, close enough to
// see, shade and bump into each other: the hash of the full trace.
std::uint64_t LatticeRunHash(const std::string& plugin, int robots, int ticks) {
  CWorld w = DefaultWorld();
  w.Robots.clear();
  for (int i = 0; i < robots; ++i)
    w.Robots.push_back({{-8.1 + (i % 10) * 1.8, -8.1 + (i / 10) * 1.8}, i * 37.0, ""});
  CPluginObjects objects;
  std::string error;
  CSimulation sim(w, 10);
  for (const CRobotStart& s : w.Robots) sim.AddRobot(s, objects.Create(plugin, error));
  CTraceWriter trace;
  trace.Open("", 1, error);
  for (int i = 0; i < ticks; ++i) {
    sim.Tick();
    trace.Record(sim);
  }
  return trace.Hash();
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
       0xc407fdf629169af9ull},
      {"a crowd of sixty simulated Kheperas", std::string(TRIVANE_PLUGIN_DIR) + "/DLL_Umbra.so", 60,
       2000, 0x3317bda606fd527bull},
      {"a crowd of sixty wandering robots", TestPlugin("wander"), 60, 2000, 0xb7773d77e9df91e1ull},
  };
  for (const Case& c : cases) {
    const std::uint64_t hash = LatticeRunHash(c.plugin, c.robots, c.ticks);
    std::printf("%s: 0x%016llx\n", c.name, static_cast<unsigned long long>(hash));
    EXPECT_EQ(hash, c.hash) << c.name;
  }
}

}  // namespace
