// The plug-in object built straight from the core, with a fixed clock.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <string>

#include "SurvivalPlugin.h"

namespace {

// Plays the host's part: the plug-in holds pointers to Sensors and Body, so what a test writes
// into them is seen by the next Step. Step doesn't move Body itself, it only reports the pose
// change; a test that wants movement sets the position.
class SurvivalPluginTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (SensorRecord& s : Sensors) s.distance = kNoObstacle;
    Plugin.SetSensors(Sensors.data(), 8);
    Plugin.SetBody(&Body);
  }

  CFixedClock Clock{123456};
  // Plugin takes its random seed from Clock during construction, so Clock must be declared first.
  CSurvivalPlugin Plugin{Clock};
  std::array<SensorRecord, 8> Sensors{};
  BodyRecord Body{};
};

TEST_F(SurvivalPluginTest, IdentityAndQuietOperations) {
  EXPECT_STREQ(Plugin.GetName(), "GA_VIGIL");
  EXPECT_STREQ(Plugin.GetVersion(), "1.0");
  EXPECT_STREQ(Plugin.GetAuthor(), "Zaphrel");
  EXPECT_STREQ(Plugin.GetDescription(), "a generic algorithm to keep alive.");
  Plugin.SetParameter(-5);
  Plugin.Reserved1();
  Plugin.Reserved2();
  EXPECT_EQ(Plugin.GetStatus(), 0);
}

TEST_F(SurvivalPluginTest, ConstructionStartsTheFirstTrial) {
  EXPECT_EQ(Plugin.Lifetime, 0);
  EXPECT_EQ(Plugin.CurrentIndividual, 0);
  EXPECT_EQ(Plugin.Generation, 1);
  EXPECT_EQ(Plugin.WayCompleted, 0.0);
  EXPECT_EQ(Plugin.BeeLineDistance, 0.0);
  EXPECT_EQ(Plugin.Monitor, nullptr);
  for (double v : Plugin.PoseChange) EXPECT_EQ(v, 0.0);
  EXPECT_EQ(Plugin.Network.GetNumInputs(), 10u);
  EXPECT_EQ(Plugin.Network.GetNumOutputs(), 2u);
  ASSERT_EQ(Plugin.Population.GetSize(), 20);
  // One gene per weight: 10 inputs times 2 outputs times 16 characters makes 320.
  EXPECT_EQ(Plugin.Population.GetGenomeLength(), 320);
  EXPECT_EQ(Plugin.Population.GetGeneWidth(), 16);
}

TEST_F(SurvivalPluginTest, InitialGenomesComeFromTheClockSeed) {
  // Seeded with the clock's seconds, then one draw per character, no reseeding.
  CRandom expected(123456);
  // One generator runs on through all 20 * 320 = 6400 draws, so the genome of individual i starts
  // at draw 320 * i. The order of filling matters: changing it would alter the genomes that a
  // given seed produces.
  for (int i = 0; i < 20; ++i) {
    std::string genome;
    for (int c = 0; c < 320; ++c) genome += expected.Next() < 16383 ? '1' : '0';
    EXPECT_EQ(Plugin.Population.GetIndividual(i).GetGenome(), genome) << "individual " << i;
    EXPECT_EQ(Plugin.Population.GetChild(i).GetGenome(), std::string(320, '0'));
    EXPECT_EQ(Plugin.Population.GetRank(i), 0);
  }
}

TEST(SurvivalPluginUnset, StepAndShowPanelWaitForSensorsAndBody) {
  CFixedClock clock(1);
  CSurvivalPlugin plugin(clock);
  std::array<SensorRecord, 8> sensors{};
  BodyRecord body{1.0, 2.0, 3.0, 4.0, 5.0, 6.0};
  plugin.Step(10);
  plugin.ShowPanel();
  plugin.SetSensors(sensors.data(), 8);  // all distances 0: a collision once stepping
  plugin.Step(10);
  plugin.ShowPanel();
  EXPECT_EQ(plugin.CurrentIndividual, 0);
  EXPECT_EQ(plugin.GetMoveX(), 0.0);
  EXPECT_EQ(plugin.Population.GetRank(0), 0);
  // Taking the sensors away again while a body is set checks the opposite half: either one missing
  // keeps Step from doing anything. Only with both present does the collision end the trial, and
  // the move of -1.0 brings x from 1.0 back to the origin.
  plugin.SetSensors(nullptr, 0);
  plugin.SetBody(&body);
  plugin.Step(10);
  EXPECT_EQ(plugin.CurrentIndividual, 0);
  plugin.SetSensors(sensors.data(), 8);
  plugin.Step(10);
  EXPECT_EQ(plugin.CurrentIndividual, 1);
  EXPECT_EQ(plugin.GetMoveX(), -1.0);
}

TEST_F(SurvivalPluginTest, FitnessGrowsWithWayTimeAndDistance) {
  struct Tick {
    double X, Y, Z;
    // Way adds up the distances between successive positions, while the bee line is measured from
    // the origin. Fitness is way * (1 + 0.0005 * lifetime) * bee line: 5 * 1.0005 * 5 = 25.0125
    // after the first tick, and 22 * 1.0015 * 15.62, about 344.2, after the third.
    double Way;
  } ticks[] = {{3.0, 4.0, 0.0, 5.0}, {6.0, 8.0, 0.0, 10.0}, {6.0, 8.0, 12.0, 22.0}};
  int lifetime = 0;
  for (const Tick& t : ticks) {
    SCOPED_TRACE(t.Way);
    Body.x = t.X;
    Body.y = t.Y;
    Body.z = t.Z;
    Plugin.Step(10);
    ++lifetime;
    const double d = std::sqrt(t.X * t.X + t.Y * t.Y + t.Z * t.Z);
    EXPECT_EQ(Plugin.Lifetime, lifetime);
    EXPECT_EQ(Plugin.BeeLineDistance, d);
    EXPECT_EQ(Plugin.WayCompleted, t.Way);
    EXPECT_EQ(Plugin.Population.GetFitness(0),
              static_cast<float>(t.Way * (1.0 + 0.0005 * lifetime) * d));
    EXPECT_EQ(Plugin.PreviousPosition, (std::array<double, 3>{t.X, t.Y, t.Z}));
  }
}

TEST_F(SurvivalPluginTest, ARobotAtTheOriginScoresNothing) {
  // The bee line distance is a factor of the fitness, so at the origin living longer adds nothing.
  for (int i = 0; i < 100; ++i) Plugin.Step(10);
  EXPECT_EQ(Plugin.Lifetime, 100);
  EXPECT_EQ(Plugin.Population.GetFitness(0), 0.0f);
}

TEST_F(SurvivalPluginTest, AfterAResetTheWayStartsFromTheOrigin) {
  Body.x = 5.0;
  Plugin.Step(10);
  Sensors[2].distance = 0.0;
  Plugin.Step(10);  // reset
  EXPECT_EQ(Plugin.GetMoveX(), -5.0);
  EXPECT_EQ(Plugin.BeeLineDistance, 5.0);  // kept from the ended trial
  EXPECT_EQ(Plugin.WayCompleted, 0.0);
  EXPECT_EQ(Plugin.Lifetime, 0);
  // The host has put the robot at the origin; it moves on by 0.5.
  Sensors[2].distance = kNoObstacle;
  Body.x = 0.0;
  Body.z = 0.5;
  // The reset also puts the remembered position back to the origin. Measured from the old (5, 0,
  // 0), this step would count as about 5.02 instead of 0.5.
  Plugin.Step(10);
  EXPECT_EQ(Plugin.CurrentIndividual, 1);
  EXPECT_EQ(Plugin.WayCompleted, 0.5);
}

TEST_F(SurvivalPluginTest, ATrialThatEndsAtOnceKeepsTheOldFitness) {
  Plugin.Population.IndividualAt(0)->SetFitness(4.5f);
  // The collision comes on the very first tick, so the trial ends before a fitness is computed and
  // the stored 4.5 stays. The 19 others have fitness 0, which makes the rank 19 + 1 = 20.
  Sensors[7].distance = 0.005;
  Plugin.Step(10);
  EXPECT_EQ(Plugin.CurrentIndividual, 1);
  EXPECT_EQ(Plugin.Population.GetFitness(0), 4.5f);
  EXPECT_EQ(Plugin.Population.GetRank(0), 20);  // ranked after the reset tick too
}

TEST_F(SurvivalPluginTest, ResetTicksLeaveTheNetworkAlone) {
  Plugin.Step(10);
  const double y1 = Plugin.Network.GetOutput(1);
  const double input3 = Plugin.Network.GetInput(3);
  Sensors[0].distance = 0.0;
  // A reset tick ends the trial without running the network. The outputs therefore stay as they
  // were and become the feedback inputs of the next individual's first tick.
  Plugin.Step(10);
  EXPECT_EQ(Plugin.Network.GetOutput(1), y1);
  EXPECT_EQ(Plugin.Network.GetInput(3), input3);
  EXPECT_EQ(Plugin.LeftWheelSpeed, y1);
}

}  // namespace
