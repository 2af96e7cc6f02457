#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "PluginLoader.h"
#include "TestPaths.h"
#include "Trace.h"

namespace {

std::string ReadAll(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(Trace, RowsHoldTickTimePoseDistancesAndEvents) {
  CWorld w;
  w.Robot.SensorRays = 1;
  w.Robots.push_back({});
  CPluginObjects objects;
  std::string error;
  CSimulation sim(w, 40);
  sim.AddRobot(w.Robots[0], objects.Create(TestPlugin("homing"), error));
  const std::string path = std::string(TRIVANE_BUILD_DIR) + "/host_trace_test.csv";
  CTraceWriter trace;
  ASSERT_TRUE(trace.Open(path, 20, error)) << error;
  for (int i = 0; i < 60; ++i) {
    sim.Tick();
    trace.Record(sim);
  }
  ASSERT_TRUE(trace.Close());
  std::istringstream lines(ReadAll(path));
  std::string header, row;
  std::getline(lines, header);
  EXPECT_EQ(header, "tick,robot,time,x,y,z,rot_x,rot_y,rot_z,d0,d1,d2,d3,d4,d5,d6,d7,events");
  std::vector<std::string> rows;
  while (std::getline(lines, row)) rows.push_back(row);
  // Every 20th tick, and tick 50 for its return to the start.
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0].rfind("20,0,0.800,", 0), 0u) << rows[0];
  EXPECT_EQ(rows[2],
            "50,0,2.000,0,0,0,0,0,0,1000000,1000000,1000000,1000000,1000000,1000000,"
            "1000000,1000000,return");
  EXPECT_EQ(rows[3].rfind("60,0,2.400,", 0), 0u);
  EXPECT_EQ(trace.Rows(), 4u);
}

TEST(Trace, NumbersReadBackExactly) {
  const double values[] = {0.1, 1.0 / 3.0, -2.5e-300, 1000000.0, 123456789.125, -0.0};
  for (double v : values) {
    std::string s;
    AppendNumber(s, v);
    EXPECT_EQ(std::stod(s), v) << s;
  }
  EXPECT_EQ(EventText(kEventBump | kEventNonFinite), "bump nonfinite");
}

}  // namespace
