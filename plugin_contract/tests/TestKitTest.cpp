/*
 * Tests the test kit itself on the probe library and on one without the plug-in export: load
 * errors, lent records and the moving pose, release, and the listing of dynamic symbols. The
 * probe's count of live objects, looked up by name in the library, shows whether the kit released
 * what it was given.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "PluginKit.h"

namespace {

const std::string kProbeDir = TRIVANE_PROBE_DIR;
const std::string kProbe = kProbeDir + "/ContractProbe.so";

using LiveFn = int (*)();

}  // namespace

TEST(PluginTestKit, LoadFailuresNameTheirCause) {
  struct Case {
    const char* name;
    std::string path;
    const char* cause;
  };
  const Case cases[] = {
      {"missing file", kProbeDir + "/NoSuchPlugin.so", "cannot load plug-in"},
      {"not a library", std::string(TRIVANE_SOURCE_DIR) + "/plugin_contract/TrivaneInterface.h",
       "cannot load plug-in"},
      {"no export", kProbeDir + "/NoExport.so", "does not export GetTrivaneInterface"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CPluginLibrary lib;
    EXPECT_FALSE(lib.Open(c.path));
    EXPECT_FALSE(lib.IsOpen());
    EXPECT_NE(lib.Error().find(c.cause), std::string::npos) << lib.Error();
    EXPECT_NE(lib.Error().find(c.path), std::string::npos) << lib.Error();
    // A library that failed to open must still answer Create, with null.
    EXPECT_EQ(lib.Create(), nullptr);
  }
}

TEST(PluginTestKit, LendsHostRecordsAndAddsOutputsToThePose) {
  CPluginLibrary lib;
  ASSERT_TRUE(lib.Open(kProbe)) << lib.Error();
  auto live = reinterpret_cast<LiveFn>(lib.Find("ProbeLiveObjects"));
  ASSERT_NE(live, nullptr);
  {
    // The inner block ends the robot while the library is still open, so the counter can be read
    // afterwards.
    CPluginRobot robot(lib.Create());
    ASSERT_TRUE(robot.IsValid());
    EXPECT_EQ(live(), 1);
    // Defaults: nothing in range, no light, the host's own doubles untouched.
    for (int i = 0; i < CPluginRobot::kSensors; ++i) {
      EXPECT_EQ(robot.Sensors()[i].distance, 1000000.0);
      EXPECT_EQ(robot.Sensors()[i].light, 0.0);
      EXPECT_TRUE(std::isnan(robot.Sensors()[i].HostReserved1[0]));
    }
    // Parameter and trace are still 0 in a new probe, which leaves 1000 and 100 times the count.
    EXPECT_EQ(robot->GetStatus(), 1000 + 800);  // count 8 was lent

    robot.SetDistance(7, 3.0);
    robot.SetLight(2, 0.25);
    robot.SetPose({1.0, 0.0, 0.0, 0.0, 0.0, 0.0});
    const PoseChange6 d = robot.Step(10);
    // The last value is the body's x as Step found it, 1.0, because the kit adds the move of 10.0
    // only afterwards.
    const PoseChange6 want = {10.0, 3.0, 0.25, 1.0, -2.0, 1.0};
    EXPECT_EQ(d, want);
    EXPECT_EQ(robot.Outputs(), want);
    const BodyRecord& b = robot.Body();
    EXPECT_EQ(b.x, 11.0);
    EXPECT_EQ(b.y, 3.0);
    EXPECT_EQ(b.z, 0.25);
    EXPECT_EQ(b.rotX, 1.0);
    EXPECT_EQ(b.rotY, -2.0);
    EXPECT_EQ(b.rotZ, 1.0);
    // The next tick reads the pose the kit has just moved.
    EXPECT_EQ(robot.Step(0)[5], 11.0);
    // The turn was 1.0 after the first step and the second added 11.0, the x it read.
    EXPECT_EQ(robot.Body().rotZ, 12.0);

    robot.SetAllDistances(0.5);
    EXPECT_EQ(robot.Step(1)[1], 0.5);
    robot.SetDistance(8, 1.0);  // out of range: ignored
  }
  EXPECT_EQ(live(), 0);  // released by the kit
}

TEST(PluginTestKit, ExplicitReleaseAndNullObjects) {
  CPluginLibrary lib;
  ASSERT_TRUE(lib.Open(kProbe)) << lib.Error();
  auto live = reinterpret_cast<LiveFn>(lib.Find("ProbeLiveObjects"));
  // A count of 3 changes only what the object is told, so its status becomes 1000 + 100 * 3.
  CPluginRobot a(lib.Create(), 3);
  CPluginRobot b(lib.Create());
  EXPECT_EQ(live(), 2);
  EXPECT_EQ(a->GetStatus(), 1000 + 300);
  a.Release();
  EXPECT_FALSE(a.IsValid());
  EXPECT_EQ(live(), 1);
  a.Release();  // twice is harmless
  EXPECT_EQ(live(), 1);

  // A failed creation gives null, and the kit must accept it and step without a call through it.
  CPluginRobot none(nullptr);
  EXPECT_FALSE(none.IsValid());
  EXPECT_EQ(none.Step(10), (PoseChange6{0, 0, 0, 0, 0, 0}));
}

TEST(PluginTestKit, ListsTheDefinedDynamicSymbols) {
  std::vector<std::string> symbols;
  std::string error;
  ASSERT_TRUE(DefinedDynamicSymbols(kProbe, symbols, error)) << error;
  EXPECT_EQ(OwnSymbols(symbols),
            (std::vector<std::string>{"GetTrivaneInterface", "ProbeLiveObjects"}));

  ASSERT_TRUE(DefinedDynamicSymbols(kProbeDir + "/NoExport.so", symbols, error)) << error;
  EXPECT_EQ(OwnSymbols(symbols), std::vector<std::string>{"NotThePluginEntry"});

  // The quote and the space in the name must reach the error message unchanged. The list still
  // holds the previous library's symbol here, so finding it empty below shows that a failure
  // clears it.
  EXPECT_FALSE(DefinedDynamicSymbols(kProbeDir + "/it's missing.so", symbols, error));
  EXPECT_NE(error.find("it's missing.so"), std::string::npos) << error;
  EXPECT_TRUE(symbols.empty());
}
