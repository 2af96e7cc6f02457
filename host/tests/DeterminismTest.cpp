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

}  // namespace
