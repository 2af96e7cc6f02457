// DLL_Pelomar_Khepera1 loaded with dlopen and driven the way the host drives
// it; the object's state is read through its class, whose layout this test
// shares with the library.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "PluginKit.h"
#include "SurvivalPlugin.h"
#include "TempDir.h"

namespace {

const std::string kLibrary = PluginPath("DLL_Pelomar_Khepera1");

class SurvivalLibraryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Library.Open(kLibrary)) << Library.Error();
    Robot = std::make_unique<CPluginRobot>(Library.Create());
    ASSERT_TRUE(Robot->IsValid());
    Plugin = static_cast<CSurvivalPlugin*>(Robot->Get());
  }
  void TearDown() override { Robot.reset(); }

  // Sets gene g (1-based, 16 characters) of the individual on trial to value.
  void SetGene(int g, int value) {
    CSurvivalIndividual* ind = Plugin->Population.IndividualAt(Plugin->CurrentIndividual);
    ASSERT_NE(ind, nullptr);
    for (int bit = 0; bit < 16; ++bit) {
      ind->SetChar((g - 1) * 16 + bit, ((value >> (15 - bit)) & 1) ? '1' : '0');
    }
  }
  // Every weight 0 but w(1, 1) = left / 2 and w(1, 2) = right / 2; sensor 0 at
  // distance 20 (input 2.0), so the outputs are exactly left and right.
  void DriveWith(double left, double right) {
    for (int g = 1; g <= 20; ++g) SetGene(g, 32768);
    SetGene(1, static_cast<int>(32768 + 32768 * (left / 2)));
    SetGene(11, static_cast<int>(32768 + 32768 * (right / 2)));
    Robot->SetDistance(0, 20.0);
  }

  CPluginLibrary Library;
  std::unique_ptr<CPluginRobot> Robot;
  CSurvivalPlugin* Plugin = nullptr;
};

TEST(SurvivalLibrary, ExportsOnlyTheInterfaceFunction) {
  std::vector<std::string> symbols;
  std::string error;
  ASSERT_TRUE(DefinedDynamicSymbols(kLibrary, symbols, error)) << error;
  EXPECT_EQ(OwnSymbols(symbols), std::vector<std::string>{"GetTrivaneInterface"});
}

TEST_F(SurvivalLibraryTest, IdentityAndOutputsBeforeTheFirstStep) {
  EXPECT_STREQ((*Robot)->GetName(), "GA_VIGIL");
  EXPECT_STREQ((*Robot)->GetAuthor(), "Zaphrel");
  EXPECT_STREQ((*Robot)->GetDescription(), "a generic algorithm to keep alive.");
  EXPECT_EQ(Robot->Outputs(), (PoseChange6{0.0, 0.0, 0.0, 0.0, 0.0, 0.0}));
}

TEST_F(SurvivalLibraryTest, TwoObjectsShareNothing) {
  CPluginRobot other(Library.Create());
  ASSERT_TRUE(other.IsValid());
  EXPECT_NE(other.Get(), Robot->Get());
  other.SetDistance(3, 0.0);
  other.Step(10);
  EXPECT_EQ(static_cast<CSurvivalPlugin*>(other.Get())->CurrentIndividual, 1);
  EXPECT_EQ(Plugin->CurrentIndividual, 0);
}

TEST_F(SurvivalLibraryTest, ASensorBelowTheCollisionDistanceResetsAtOnce) {
  const BodyRecord pose{1.5, -2.0, 3.0, 10.0, -20.0, 30.0};
  Robot->SetPose(pose);
  Robot->SetDistance(5, 0.009999);
  const PoseChange6 d = Robot->Step(10);
  EXPECT_EQ(d, (PoseChange6{-1.5, 2.0, -3.0, -10.0, 20.0, -30.0}));
  EXPECT_EQ(Plugin->CurrentIndividual, 1);
  EXPECT_EQ(Plugin->Lifetime, 0);
  EXPECT_EQ(Plugin->Population.GetFitness(0), 0.0f);
  const BodyRecord& body = Robot->Body();
  for (double v : {body.x, body.y, body.z, body.rotX, body.rotY, body.rotZ}) EXPECT_EQ(v, 0.0);
}

TEST_F(SurvivalLibraryTest, AllEightSensorsCountWhateverCountTheHostGives) {
  for (int count : {0, 1, 16}) {
    SCOPED_TRACE(count);
    CPluginRobot robot(Library.Create(), count);
    robot.SetDistance(7, 0.0);
    robot.Step(10);
    EXPECT_EQ(static_cast<CSurvivalPlugin*>(robot.Get())->CurrentIndividual, 1);
  }
}

TEST_F(SurvivalLibraryTest, ExactlyTheCollisionDistanceIsAlive) {
  Robot->SetAllDistances(0.01);
  Robot->Step(10);
  EXPECT_EQ(Plugin->CurrentIndividual, 0);
  EXPECT_EQ(Plugin->Lifetime, 1);
}

TEST_F(SurvivalLibraryTest, TheTickAfterTwoThousandLivingTicksIsAReset) {
  // Weights 0: the robot stands still and nothing is near.
  DriveWith(0.0, 0.0);
  for (int i = 0; i < 2000; ++i) Robot->Step(10);
  EXPECT_EQ(Plugin->Lifetime, 2000);
  EXPECT_EQ(Plugin->CurrentIndividual, 0);
  Robot->Step(10);
  EXPECT_EQ(Plugin->Lifetime, 0);
  EXPECT_EQ(Plugin->CurrentIndividual, 1);
}

TEST_F(SurvivalLibraryTest, TheResetAfterIndividual19StartsTheNextGeneration) {
  Robot->SetDistance(0, 0.0);
  for (int i = 0; i < 19; ++i) Robot->Step(10);
  EXPECT_EQ(Plugin->CurrentIndividual, 19);
  EXPECT_EQ(Plugin->Generation, 1);
  std::vector<std::string> before;
  for (int i = 0; i < 20; ++i) before.push_back(Plugin->Population.GetIndividual(i).GetGenome());
  Robot->Step(10);
  EXPECT_EQ(Plugin->CurrentIndividual, 0);
  EXPECT_EQ(Plugin->Generation, 2);
  int changed = 0;
  for (int i = 0; i < 20; ++i) {
    changed += Plugin->Population.GetIndividual(i).GetGenome() != before[i];
    // Every fitness is 0, so the ranking of this tick gives everyone rank 1.
    EXPECT_EQ(Plugin->Population.GetRank(i), 1);
  }
  EXPECT_GT(changed, 0);
}

TEST_F(SurvivalLibraryTest, EqualWheelSpeedsMoveStraightByTheTickFactor) {
  DriveWith(1.0, 1.0);
  const PoseChange6 d = Robot->Step(10);
  EXPECT_EQ(Plugin->LeftWheelSpeed, 1.0);
  EXPECT_EQ(Plugin->RightWheelSpeed, 1.0);
  EXPECT_EQ(d, (PoseChange6{0.0, 0.0, 0.09999999776482582, 0.0, 0.0, 0.0}));
}

TEST_F(SurvivalLibraryTest, AFasterRightWheelTurnsLeftOnAnArc) {
  DriveWith(0.0, 1.0);
  const PoseChange6 d = Robot->Step(10);
  ASSERT_EQ(Plugin->LeftWheelSpeed, 0.0);
  ASSERT_EQ(Plugin->RightWheelSpeed, 1.0);
  const double b = static_cast<double>(0.455f);
  const double k = 0.09999999776482582;
  const double radius = ((1.0 + 0.0) / (1.0 + 1.0)) * b;
  const double theta = (1.0 * k) / b;
  EXPECT_EQ(d[0], (1.0 - std::cos(theta)) * radius);
  EXPECT_EQ(d[1], 0.0);
  EXPECT_EQ(d[2], std::sin(theta) * radius);
  EXPECT_EQ(d[3], 0.0);
  EXPECT_EQ(d[4], theta * 57.29577951308232);
  EXPECT_EQ(d[5], 0.0);
  EXPECT_NEAR(d[4], 12.59, 0.01);
}

TEST_F(SurvivalLibraryTest, TheHeadingTurnsTheMoveIntoTheWorld) {
  DriveWith(1.0, 1.0);
  Robot->SetPose({0.0, 0.0, 0.0, 0.0, 90.0, 0.0});
  Robot->SetDistance(0, 20.0);
  const PoseChange6 d = Robot->Step(10);
  EXPECT_DOUBLE_EQ(d[0], 0.09999999776482582);
  EXPECT_NEAR(d[2], 0.0, 1e-16);
}

TEST_F(SurvivalLibraryTest, OverflowingOutputsStopTheRobotForOneTickAndStartAgainFromRest) {
  // Large distances and all weights near 1: the fed-back outputs grow without bound.
  for (int g = 1; g <= 20; ++g) SetGene(g, 65535);
  Robot->SetAllDistances(1e300);
  // The speeds double each tick: 8e299 at first, past the largest double on the 28th.
  std::vector<int> stopped;
  for (int i = 1; i <= 60; ++i) {
    SCOPED_TRACE(i);
    const PoseChange6 d = Robot->Step(10);
    for (double v : d) ASSERT_TRUE(std::isfinite(v));
    ASSERT_TRUE(std::isfinite(Plugin->LeftWheelSpeed) && std::isfinite(Plugin->RightWheelSpeed));
    if (d == PoseChange6{}) {
      stopped.push_back(i);
      EXPECT_EQ(Plugin->Network.GetOutput(1), 0.0);
      EXPECT_EQ(Plugin->Network.GetOutput(2), 0.0);
    }
  }
  EXPECT_EQ(Plugin->Lifetime, 60);
  EXPECT_EQ(stopped, (std::vector<int>{28, 56}));
}

// Nothing in range (every distance 1000000.0, input 1.0), mixed sensor
// weights and feedback weights near 1, as a random genome may hold: the speeds follow
// y(j) = sum of w(i, j) x(i) with the previous speeds as inputs 9 and 10, tick
// by tick, until they would overflow within one trial. That tick the robot
// stays where it is and both outputs become 0.0, from which the sum grows
// again. Nothing clears the outputs at a reset, so the next individual's first
// tick is fed the last ones.
TEST_F(SurvivalLibraryTest,
       FedBackSpeedsFollowTheLinearSumAndStartAgainFromRestInsteadOfOverflowing) {
  for (int k = 1; k <= 8; ++k) {
    SetGene(k, 4099 * k);
    SetGene(k + 10, 65535 - 5003 * k);
  }
  for (int g : {9, 10, 19, 20}) SetGene(g, 65535);
  const CSurvivalIndividual genome = Plugin->Population.GetIndividual(0);
  const auto weight = [&](int i, int j) {
    return static_cast<double>(genome.GetGene(i + 10 * (j - 1))) / 32768.0 - 1.0;
  };
  const auto next = [&](double previous1, double previous2, int j) {
    double sum = 0.0;
    for (int i = 1; i <= 8; ++i) sum = sum + weight(i, j) * 1.0;
    sum = sum + weight(9, j) * previous1;
    return sum + weight(10, j) * previous2;
  };
  double y1 = 0.0;
  double y2 = 0.0;
  int tick = 0;
  int stoppedAt = 0;
  while (stoppedAt == 0 || tick < stoppedAt + 3) {
    ASSERT_LT(tick, 2000) << "the speeds stayed finite for a whole trial";
    const double n1 = next(y1, y2, 1);
    const double n2 = next(y1, y2, 2);
    const bool overflows = !std::isfinite(n1) || !std::isfinite(n2);
    if (overflows && stoppedAt == 0) stoppedAt = tick + 1;
    y1 = overflows ? 0.0 : n1;
    y2 = overflows ? 0.0 : n2;
    const PoseChange6 d = Robot->Step(10);
    ++tick;
    ASSERT_EQ(Plugin->LeftWheelSpeed, y1) << "tick " << tick;
    ASSERT_EQ(Plugin->RightWheelSpeed, y2) << "tick " << tick;
    ASSERT_EQ(Plugin->Lifetime, tick);
    if (overflows) {
      ASSERT_EQ(d, PoseChange6{}) << "tick " << tick;
    }
    for (double v : d) ASSERT_TRUE(std::isfinite(v)) << "tick " << tick;
  }
  EXPECT_GT(stoppedAt, 500);  // doubling from below 8 takes about a thousand ticks

  Robot->SetDistance(0, 0.0);
  Robot->Step(10);  // reset: individual 1 takes over, the outputs stay
  ASSERT_EQ(Plugin->CurrentIndividual, 1);
  EXPECT_EQ(Plugin->Network.GetOutput(1), y1);
  EXPECT_EQ(Plugin->Network.GetOutput(2), y2);
  Robot->SetDistance(0, kNoObstacle);
  Robot->Step(10);
  EXPECT_EQ(Plugin->Network.GetInput(9), y1);
  EXPECT_EQ(Plugin->Network.GetInput(10), y2);
}

TEST_F(SurvivalLibraryTest, ReleaseLeavesTheObjectWorking) {
  TrivaneInterface* object = Robot->Get();
  object->Release();
  object->ShowPanel();
  object->Step(10);
  EXPECT_EQ(Plugin->Lifetime, 1);
  EXPECT_STREQ(object->GetName(), "GA_VIGIL");
  Robot->SetDistance(0, 0.0);
  object->Step(10);
  EXPECT_EQ(Plugin->CurrentIndividual, 1);
}

TEST(SurvivalLibraryUnload, ObjectsGoWithTheLibraryAndItLoadsAgain) {
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    CPluginLibrary library;
    ASSERT_TRUE(library.Open(kLibrary)) << library.Error();
    // Objects that are released and objects that are not: the library keeps both.
    CPluginRobot kept(library.Create());
    TrivaneInterface* released = library.Create();
    ASSERT_TRUE(kept.IsValid());
    ASSERT_NE(released, nullptr);
    released->Release();
    kept.Step(10);
    kept->ShowPanel();
    kept.Release();
    library.Close();
    // Nothing else holds the library, so it is gone, and its objects with it.
    EXPECT_EQ(dlopen(kLibrary.c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr);
  }
}

// Twenty trials of 30 living ticks each, ended by a collision, then 100
// living ticks: the outputs of every tick.
std::vector<PoseChange6> GenerationThenLive(CPluginRobot& robot) {
  std::vector<PoseChange6> outputs;
  for (int trial = 0; trial < 20; ++trial) {
    robot.SetAllDistances(0.5);
    for (int t = 0; t < 30; ++t) outputs.push_back(robot.Step(10));
    robot.SetDistance(0, 0.0);
    outputs.push_back(robot.Step(10));
  }
  robot.SetAllDistances(0.5);
  for (int t = 0; t < 100; ++t) outputs.push_back(robot.Step(10));
  return outputs;
}

TEST(SurvivalLibraryConfig, ASeedAndASimulatedClockRepeatAndTheLogIsWrittenOnRequest) {
  const CTempWorkingDir dir("survival-test");
  CPluginLibrary library;
  ASSERT_TRUE(library.Open(kLibrary)) << library.Error();
  std::vector<PoseChange6> five;
  {
    CConfigVariables env({{"TRIVANE_SEED", "5"},
                          {"TRIVANE_CLOCK", "simulated:777"},
                          {"TRIVANE_GENERATION_LOG", "1"},
                          {"TRIVANE_PARAMS", "MaxAge=2"}});
    CPluginRobot robot(library.Create());
    EXPECT_EQ(CConfigVariables::Accepted(), "TRIVANE_SEED,TRIVANE_CLOCK,TRIVANE_GENERATION_LOG");
    five = GenerationThenLive(robot);
    const std::vector<std::string> rows = ReadLines("777.csv");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0], "\"Generation\",\"Average\",\"SDev\",\"Max\",\"sec\"");
    int generation = 0, seconds = -1;
    double average = 0, sdev = 0, max = 0;
    ASSERT_EQ(std::sscanf(rows[1].c_str(), "%d, %lf, %lf, %lf, %d", &generation, &average, &sdev,
                          &max, &seconds),
              5)
        << rows[1];
    EXPECT_EQ(generation, 1);
    EXPECT_GT(max, 0.0);
    EXPECT_LE(average, max);
    EXPECT_EQ(seconds, 6) << "20 trials of 31 ticks of 10 ms: 6.2 simulated seconds";
  }
  CConfigVariables same({{"TRIVANE_SEED", "5"}, {"TRIVANE_CLOCK", "simulated:777"}});
  CPluginRobot again(library.Create());
  EXPECT_EQ(GenerationThenLive(again), five);
  CConfigVariables other({{"TRIVANE_SEED", "6"}, {"TRIVANE_CLOCK", "simulated:777"}});
  CPluginRobot six(library.Create());
  EXPECT_NE(GenerationThenLive(six), five);
}

TEST(SurvivalLibraryConfig, WithoutTheRequestNoLogIsWritten) {
  const CTempWorkingDir dir("survival-test");
  CPluginLibrary library;
  ASSERT_TRUE(library.Open(kLibrary)) << library.Error();
  CConfigVariables env({});
  CPluginRobot robot(library.Create());
  GenerationThenLive(robot);
  EXPECT_EQ(CConfigVariables::Accepted(), "(unset)");
  EXPECT_TRUE(std::filesystem::is_empty(std::filesystem::current_path()));
}

}  // namespace
