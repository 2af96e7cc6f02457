#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "PathRecorder.h"
#include "PluginLoader.h"
#include "Simulation.h"
#include "TestPaths.h"
#include "WorldFile.h"

namespace {

bool Same(CVec2 a, CVec2 b) { return a.X == b.X && a.Z == b.Z; }

// Long runs through small budgets: the points stay within the budget (or
// twice the two ends of every run, when the returns alone exceed it), and
// every run starts at the start and ends where the robot was before it
// went back, so each return is drawn.
TEST(PathRecorder, ThinnedPathsStayWithinTheBudgetAndKeepEveryReturn) {
  struct Case {
    const char* name;
    const char* plugin;
    int ticks;
    std::size_t budget;
  };
  const Case cases[] = {
      {"wandering, no returns", "wander", 60000, 300},
      {"a return every 50 ticks, fewer than the budget", "homing", 20000, 2000},
      {"a return every 50 ticks, more than the budget", "homing", 20000, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CWorld w = DefaultWorld();
    CPluginObjects objects;
    std::string error;
    CSimulation sim(w, 10);
    CRobot& robot = sim.AddRobot(w.Robots[0], objects.Create(TestPlugin(c.plugin), error));
    ASSERT_NE(robot.Plugin, nullptr) << error;
    const CVec2 start = robot.Center;
    CPathRecorder paths(0.02, c.budget);
    paths.Begin(sim);
    std::vector<CVec2> ends;  // where each finished run ended
    std::size_t most = 0;
    for (int t = 0; t < c.ticks; ++t) {
      const CVec2 before = robot.Center;
      sim.Tick();
      if (robot.Events & kEventReturn) ends.push_back(before);
      paths.Record(sim);
      most = std::max(most, paths.PointCount());
    }
    const std::vector<std::vector<CVec2>>& runs = paths.Paths()[0].Runs;
    ASSERT_EQ(runs.size(), robot.Returns + 1);
    ASSERT_EQ(ends.size(), robot.Returns);
    std::size_t points = 0;
    for (std::size_t k = 0; k < runs.size(); ++k) {
      points += runs[k].size();
      EXPECT_TRUE(Same(runs[k].front(), start)) << "run " << k;
      if (k + 1 < runs.size()) {
        EXPECT_GE(runs[k].size(), 2u) << "run " << k;
        EXPECT_TRUE(Same(runs[k].back(), ends[k])) << "run " << k;
      }
    }
    EXPECT_EQ(points, paths.PointCount());
    EXPECT_LE(most, std::max(c.budget, 4 * runs.size()) + 1);
    EXPECT_GT(most, c.budget / 2);  // thinned, not emptied
  }
}

// Only the last few runs, the ones the arena picture draws, keep their
// points in between; older runs keep their two ends.
TEST(PathRecorder, OnlyTheLastRunsKeepTheirPoints) {
  const CWorld w = DefaultWorld();
  CPluginObjects objects;
  std::string error;
  CSimulation sim(w, 10);
  CRobot& robot = sim.AddRobot(w.Robots[0], objects.Create(TestPlugin("homing"), error));
  ASSERT_NE(robot.Plugin, nullptr) << error;
  CPathRecorder paths;
  paths.Begin(sim);
  std::vector<std::size_t> full;  // each run's points when it finished
  for (int t = 0; t < 5000; ++t) {
    sim.Tick();
    paths.Record(sim);
    const std::vector<std::vector<CVec2>>& runs = paths.Paths()[0].Runs;
    if (robot.Events & kEventReturn) full.push_back(runs[runs.size() - 2].size());
  }
  const std::vector<std::vector<CVec2>>& runs = paths.Paths()[0].Runs;
  ASSERT_EQ(runs.size(), robot.Returns + 1);
  ASSERT_GT(runs.size(), kDetailedRuns + 10);
  for (std::size_t k = 0; k + 1 < runs.size(); ++k) {
    SCOPED_TRACE(k);
    ASSERT_GT(full[k], 2u) << "a run of more than its ends";
    EXPECT_EQ(runs[k].size(), k + kDetailedRuns < runs.size() ? 2u : full[k]);
  }
}

}  // namespace
