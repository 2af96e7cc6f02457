// The genetic plug-in object as a host's configuration makes it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GeneticConfig.h"
#include "GeneticRobot.h"
#include "RecordingPanel.h"
#include "TempDir.h"

namespace {

// Owns the robots a test makes through Make and releases them in TearDown, which runs before the
// members are destroyed, so the temporary directory outlives the robots.
class GeneticConfigTest : public ::testing::Test {
 protected:
  // The panel record is shared between tests, so events of an earlier one must go first.
  void SetUp() override { PanelRecord().Clear(); }
  void TearDown() override {
    for (CGeneticRobot* r : Robots) r->Release();
  }
  // Used describes the latest call only: assign replaces the names left by the robot made before.
  CGeneticRobot* Make(const CPluginConfig& config) {
    CUsedVariables used;
    CGeneticRobot* robot = CreateConfiguredRobot(config, used);
    Used.assign(used.begin(), used.end());
    if (robot != nullptr) Robots.push_back(robot);
    return robot;
  }
  // The stored bytes of member 0, four to a gene, so that two robots compare bit by bit without
  // decoding.
  static std::vector<unsigned char> FirstGenes(const CGeneticRobot& robot) {
    const CWeightGenome* g = robot.Population.RobotMember(0)->GetWeightGenome();
    return std::vector<unsigned char>(g->Data, g->Data + 4 * g->GeneCount);
  }

  CTempWorkingDir Dir;
  std::vector<CGeneticRobot*> Robots;
  std::vector<std::string> Used;  // the names of the variables taken up
};

TEST_F(GeneticConfigTest, SeedOneIsTheDefaultAndOtherSeedsBreedOtherGenes) {
  CPluginConfig plain;
  // The clock is the same for all the robots here, which leaves the seed as the only difference
  // between them.
  plain.Clock = {EClockKind::Simulated, 5000};
  const std::vector<unsigned char> byDefault = FirstGenes(*Make(plain));
  CPluginConfig seeded = plain;
  seeded.SeedGiven = true;
  seeded.Seed = 1;
  EXPECT_EQ(FirstGenes(*Make(seeded)), byDefault);
  // The seed's name comes before the clock's, so the order of the list is checked too.
  EXPECT_EQ(Used, (std::vector<std::string>{kSeedVariable, kClockVariable}));
  seeded.Seed = 2;
  const std::vector<unsigned char> two = FirstGenes(*Make(seeded));
  EXPECT_NE(two, byDefault);
  EXPECT_EQ(FirstGenes(*Make(seeded)), two);
}

TEST_F(GeneticConfigTest, SimulatedClockNamesTheLogAndCountsSimulatedSeconds) {
  CPluginConfig config;
  config.Clock = {EClockKind::Simulated, 5000};
  config.ParamsGiven = true;
  // Individuals=1 gives 2 members and Individuals=6, further down, gives 42: both are n * (n + 1).
  config.Params = "Individuals=1;MaxRuntime=50";  // two members, runs of 51 ticks
  CGeneticRobot* robot = Make(config);
  ASSERT_NE(robot, nullptr);
  EXPECT_EQ(robot->LogName, "5000");
  EXPECT_EQ(robot->Population.Count, 2);
  SensorRecord sensors[8] = {};
  // Far enough away that no sensor reports a collision, which would end a run early.
  for (SensorRecord& s : sensors) s.distance = 1000000.0;
  BodyRecord body{};
  robot->SetSensors(sensors, 8);
  robot->SetBody(&body);
  // The pose stays at the start, so only the run time ends a run: two runs
  // of 51 ticks of 100 ms make a generation of 10.2 simulated seconds.
  for (int t = 0; t < 102; ++t) robot->Step(100);
  const std::vector<std::string> rows = ReadLines("5000.csv");
  // The header and one generation's row; a run that ended early or late would move the row or
  // change its seconds.
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[1].substr(0, 2), "1,");
  // 10.2 seconds are written as the whole number 10, between the separator's space and the row's
  // closing one.
  EXPECT_EQ(rows[1].substr(rows[1].size() - 4), " 10 ");
}

TEST_F(GeneticConfigTest, ParametersAreStoredAsThePanelStoresThem) {
  CPluginConfig config;
  config.ParamsGiven = true;
  config.Params =
      "CrossoverRate=0.25;CrossoverMutationsRate=0.01;MutationsRate=0.3;Individuals=6;Runs=2;"
      "MaxRuntime=700;MaxAge=5;PingOnGeneration=0";
  const CGeneticRobot& r = *Make(config);
  // Neither a seed nor a clock was given, so the parameter list is the only variable reported as
  // taken up.
  EXPECT_EQ(Used, std::vector<std::string>{kParamsVariable});
  EXPECT_EQ(r.Population.CrossoverRate, 0.25);
  EXPECT_EQ(r.Population.CrossoverMutationsRate, 0.01);
  EXPECT_EQ(r.Population.MutationsRate, 0.3);
  EXPECT_EQ(r.Population.Individuals, 6);
  EXPECT_EQ(r.Population.Count, 42) << "the first generation has the asked size";
  EXPECT_EQ(r.Population.Runs, 2);
  EXPECT_EQ(r.Population.MaxRuntime, 700);
  EXPECT_EQ(r.Population.MaxAge, 5);
  EXPECT_FALSE(r.PingOnGeneration);
}

TEST_F(GeneticConfigTest, AListWithABadValueIsIgnoredWhole) {
  CPluginConfig config;
  config.ParamsGiven = true;
  // MaxAge=5 is valid by itself, but the rate of 3 is refused, and both fields must keep their
  // defaults. A parser that stored values as it read them would leave MaxAge at 5.
  config.Params = "MaxAge=5;MutationsRate=3";
  const CGeneticRobot& r = *Make(config);
  EXPECT_TRUE(Used.empty());
  EXPECT_EQ(r.Population.MaxAge, 3);
  EXPECT_EQ(r.Population.MutationsRate, 0.02);
}

}  // namespace
