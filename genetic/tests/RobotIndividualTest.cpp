/*
 * Checks one robot individual through its cycle: Init draws a genome, BeginRun copies it into the
 * network and clears the run's sums, RecordTick adds one tick, and EndRun folds the run into the
 * mean fitness. The calls must keep this order, because EndRun works on what has been gathered
 * since BeginRun.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Random.h"
#include "RobotIndividual.h"

namespace {

class GeneticIndividualTest : public ::testing::Test {
 protected:
  void SetUp() override { Individual.Init(); }
  // Individual points to Net and draws from Random, so it is declared after both.
  CRandom Random;
  CRecurrentNet Net{8, 3, 2};
  CRobotIndividual Individual{&Net, Random};
};

TEST_F(GeneticIndividualTest, InitCreatesARandomGenomeAndResetsTheStatistics) {
  ASSERT_NE(Individual.Genome, nullptr);
  EXPECT_EQ(Individual.Genome->GetSizeInBytes(), 164);
  EXPECT_EQ(Individual.GetWeightGenome()->GeneCount, 41);
  EXPECT_EQ(Individual.Fitness, -1e10);
  EXPECT_EQ(Individual.Age, 0);
  EXPECT_EQ(Individual.RunsDone, 0);
}

TEST_F(GeneticIndividualTest, BeginRunLoadsTheGenesAndClearsTheRun) {
  Individual.RecordTick(3.0, 0.5);
  Net.Activations[8] = 0.25;  // the fed-back outputs belong to the network
  Individual.BeginRun();
  for (int i = 0; i < 41; ++i) {
    EXPECT_EQ(Net.Weights[i], Individual.GetWeightGenome()->GetGene(i)) << i;
  }
  EXPECT_EQ(Individual.PathSum, 0.0);
  EXPECT_EQ(Individual.BackSum, 0.0);
  EXPECT_EQ(Individual.MaxDistance, 0.0);
  EXPECT_EQ(Individual.TimeAlive, 0.0);
  EXPECT_EQ(Net.Activations[8], 0.25);
}

TEST_F(GeneticIndividualTest, RecordTickAccumulatesTheRun) {
  Individual.BeginRun();
  Individual.RecordTick(0.0, 0.5);
  Individual.RecordTick(2.0, -0.25);
  Individual.RecordTick(1.0, 0.125);
  // Added up tick by tick, so that the rounding matches in an exact comparison.
  EXPECT_EQ(Individual.TimeAlive, 0.001 + 0.001 + 0.001);
  // The path adds absolute speeds: 0.5 + 0.25 + 0.125 = 0.875, of which 0.25 was backwards.
  EXPECT_EQ(Individual.PathSum, 0.875);
  EXPECT_EQ(Individual.BackSum, 0.25);
  EXPECT_EQ(Individual.MaxDistance, 2.0);
}

struct CRunCase {
  const char* Name;
  std::vector<std::pair<double, double>> Ticks;  // distance, speed
};

// Fitness is (PathSum - BackSum) * (TimeAlive + 1) * MaxDistance. The mixed case gives (1.25 -
// 0.5) * 1.003 * 4 = 3.009. Purely backward travel, or no tick at all, gives 0.
TEST_F(GeneticIndividualTest, RunFitnessRewardsForwardTravelTimeAndReach) {
  const CRunCase cases[] = {
      {"no tick", {}},
      {"all backwards", {{1.0, -0.5}, {3.0, -0.25}}},
      {"forward", {{0.0, 0.5}, {2.0, 0.5}}},
      {"mixed", {{0.0, 0.5}, {4.0, -0.5}, {1.0, 0.25}}},
  };
  for (const CRunCase& c : cases) {
    SCOPED_TRACE(c.Name);
    CRobotIndividual individual(&Net, Random);
    individual.Init();
    individual.BeginRun();
    double forward = 0.0, backward = 0.0, alive = 0.0, reach = 0.0, path = 0.0;
    for (const auto& [distance, speed] : c.Ticks) {
      individual.RecordTick(distance, speed);
      alive += 0.001;
      path += std::fabs(speed);
      if (speed < 0) backward += -speed;
      if (distance > reach) reach = distance;
    }
    forward = path - backward;
    individual.EndRun();
    EXPECT_EQ(individual.RunsDone, 1);
    EXPECT_EQ(individual.Fitness, forward * (alive + 1.0) * reach);
  }
}

TEST_F(GeneticIndividualTest, FitnessIsTheMeanOverRuns) {
  const double runs[] = {4.0, 8.0, 0.0};
  // The means after each run: 4, then (4 + 8) / 2 = 6, then (4 + 8 + 0) / 3 = 4.
  const double means[] = {4.0, 6.0, 4.0};
  for (int r = 0; r < 3; ++r) {
    // Must come first, since it clears the sums that are set by hand below.
    Individual.BeginRun();
    // One second alive (1000 ticks' worth), reach 1: fitness = forward sum * 2.
    Individual.PathSum = runs[r] / 2;
    Individual.TimeAlive = 1.0;
    Individual.MaxDistance = 1.0;
    Individual.EndRun();
    EXPECT_EQ(Individual.RunsDone, r + 1);
    EXPECT_EQ(Individual.Fitness, means[r]);
  }
}

TEST_F(GeneticIndividualTest, ResetStatsAndReset) {
  Individual.Age = 2;
  Individual.BeginRun();
  Individual.EndRun();
  Individual.ResetStats();
  EXPECT_EQ(Individual.Fitness, -1e10);
  EXPECT_EQ(Individual.Age, 0);
  EXPECT_EQ(Individual.RunsDone, 0);

  // Reset draws new genes, so the old bytes are copied beforehand for the comparison.
  const std::vector<unsigned char> before(Individual.Genome->GetData(),
                                          Individual.Genome->GetData() + 164);
  Individual.Age = 1;
  Individual.Reset();
  EXPECT_EQ(Individual.Age, 0);
  EXPECT_NE(
      std::vector<unsigned char>(Individual.Genome->GetData(), Individual.Genome->GetData() + 164),
      before);
}

}  // namespace
