/*
 * Checks how one control tick turns a genome and eight sensor distances into two network outputs.
 * The pure helpers ScaleDistance and WeightFromGene are tested alone first; then the fixture loads
 * a genome of 20 genes of 16 characters, sets distances, calls DriveNetwork and reads back
 * weights, inputs and outputs. The network lives across calls, because its last two outputs become
 * inputs 9 and 10 of the next call.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "SurvivalController.h"

namespace {

using survival::DriveNetwork;
using survival::ScaleDistance;
using survival::WeightFromGene;

TEST(SurvivalController, ScalesDistancesExceptTheNoObstacleMark) {
  // The value 1000000.0 is matched exactly and gives 1.0; its neighbours 999999.0 and 1000001.0
  // are scaled by 0.1 like other distances, negative ones included.
  const std::pair<double, double> cases[] = {
      {1000000.0, 1.0},
      {20.0, 2.0},
      {10.0, 1.0},
      {0.0, 0.0},
      {999999.0, 0.1 * 999999.0},
      {1000001.0, 0.1 * 1000001.0},
      {-5.0, -0.5},
  };
  for (const auto& [d, input] : cases) {
    SCOPED_TRACE(d);
    EXPECT_EQ(ScaleDistance(d), input);
  }
}

TEST(SurvivalController, MapsGenesOntoMinusOneToOne) {
  // A weight is g / 32768 - 1, so 16384 gives 0.5 - 1 = -0.5, and the top gene 65535 stays one
  // step of 1/32768 short of 1.0.
  const std::pair<int, double> cases[] = {
      {0, -1.0}, {32768, 0.0}, {65535, 1.0 - 1.0 / 32768.0}, {16384, -0.5}, {49152, 0.5}};
  for (const auto& [g, w] : cases) {
    SCOPED_TRACE(g);
    EXPECT_EQ(WeightFromGene(g), w);
  }
}

class SurvivalControllerNet : public ::testing::Test {
 protected:
  void SetUp() override {
    Net.SetNumInputs(survival::kNetInputs);
    Net.SetNumOutputs(survival::kNetOutputs);
    for (SensorRecord& s : Sensors) s = SensorRecord{};
  }
  void SetGenome(const std::string& genome) {
    // The length must be set before Fill, which builds a genome of that length; SetChar refuses
    // positions outside the genome.
    Individual.SetLength(static_cast<int>(genome.size()));
    Individual.Fill('0');
    Individual.SetGeneWidth(16);
    for (int i = 0; i < static_cast<int>(genome.size()); ++i) Individual.SetChar(i, genome[i]);
  }
  void SetDistances(double d) {
    for (SensorRecord& s : Sensors) s.distance = d;
  }

  CNeuralNet Net;
  // A ninth record beyond the eight read, to show it is not read.
  std::array<SensorRecord, 9> Sensors{};
  CSurvivalIndividual Individual;
};

TEST_F(SurvivalControllerNet, AllZeroGenomeDrivesStraightBackwards) {
  SetGenome(std::string(320, '0'));
  SetDistances(10.0);
  Sensors[8].distance = 1e300;
  DriveNetwork(Net, Sensors.data(), Individual);
  for (unsigned i = 1; i <= 10; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(Net.GetWeight(i, 1), -1.0);
    EXPECT_EQ(Net.GetWeight(i, 2), -1.0);
  }
  EXPECT_EQ(Net.GetInput(9), 0.0);
  EXPECT_EQ(Net.GetInput(10), 0.0);
  // Each distance of 10.0 scales to 1.0 and each weight is -1.0, so eight sensors sum to -8.0; the
  // feedback inputs are still 0.0 and add nothing.
  EXPECT_EQ(Net.GetOutput(1), -8.0);
  EXPECT_EQ(Net.GetOutput(2), -8.0);
}

TEST_F(SurvivalControllerNet, AllOneGenomeGivesTheLargestWeight) {
  SetGenome(std::string(320, '1'));
  SetDistances(1000000.0);
  DriveNetwork(Net, Sensors.data(), Individual);
  for (unsigned i = 1; i <= 10; ++i) {
    EXPECT_EQ(Net.GetWeight(i, 1), 1.0 - 1.0 / 32768.0);
    EXPECT_EQ(Net.GetWeight(i, 2), 1.0 - 1.0 / 32768.0);
  }
  for (unsigned i = 1; i <= 8; ++i) EXPECT_EQ(Net.GetInput(i), 1.0);
}

TEST_F(SurvivalControllerNet, EachGeneFeedsExactlyOneWeight) {
  // Gene g holds the value g, so every weight names the gene it came from.
  std::string genome;
  for (int g = 1; g <= 20; ++g) {
    for (int bit = 15; bit >= 0; --bit) genome += ((g >> bit) & 1) ? '1' : '0';
  }
  SetGenome(genome);
  DriveNetwork(Net, Sensors.data(), Individual);
  for (unsigned k = 1; k <= 10; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(Net.GetWeight(k, 1), WeightFromGene(static_cast<int>(k)));
    EXPECT_EQ(Net.GetWeight(k, 2), WeightFromGene(static_cast<int>(k) + 10));
  }
}

TEST_F(SurvivalControllerNet, InputsTakeTheSensorsInOrderAndTheLastOutputsFedBack) {
  SetGenome(std::string(320, '1'));
  for (int k = 0; k < 8; ++k) Sensors[k].distance = 10.0 * (k + 1);
  Sensors[3].distance = 1000000.0;
  DriveNetwork(Net, Sensors.data(), Individual);
  const double y1 = Net.GetOutput(1);
  const double y2 = Net.GetOutput(2);
  for (unsigned k = 1; k <= 8; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(Net.GetInput(k), k == 4 ? 1.0 : 0.1 * (10.0 * k));
  }
  // The sensor inputs sum to 33, so the first outputs are just under 33; with both fed back, this
  // run gives about 33 + 33 + 33 = 99.
  DriveNetwork(Net, Sensors.data(), Individual);
  EXPECT_EQ(Net.GetInput(9), y1);
  EXPECT_EQ(Net.GetInput(10), y2);
  // Unbounded feedback: the outputs grow from tick to tick.
  EXPECT_GT(Net.GetOutput(1), y1);
}

}  // namespace
