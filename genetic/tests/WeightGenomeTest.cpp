/*
 * Checks how a genome stores real-valued genes as four bytes each and how it fills them with
 * random ones. The fixture allocates 41 genes, 164 bytes in all; the tests then write through
 * SetGene or Randomize and compare the raw bytes in Data, the value read back, or both. Scripted
 * or replayed draws from the random generator make the random bytes predictable.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <vector>

#include "Random.h"
#include "WeightGenome.h"

namespace {

constexpr double kStep = 5.960464477539063e-08;  // 2^-24

class GeneticWeightGenomeTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(Genome.Allocate(41)); }
  std::array<unsigned char, 4> Bytes(int gene) const {
    const unsigned char* g = Genome.Data + 4 * gene;
    return {g[0], g[1], g[2], g[3]};
  }
  CRandom Random;
  CWeightGenome Genome{Random};
};

struct CEncodingCase {
  const char* Name;
  double Value;
  std::array<unsigned char, 4> Bytes;
  double ReadBack;
};

// A gene is a count n of 2^-24 steps, truncated toward zero and held in 32-bit two's complement.
// It is stored as n ^ (n >> 1) with a logical shift, top byte first. For 0.5, n is 0x00800000 and
// the bytes are 00 C0 00 00; for -1.0, n is 0xFF000000 and they are 80 80 00 00.
TEST_F(GeneticWeightGenomeTest, EncodesAndDecodesGrayFixedPoint) {
  const double below01 = std::floor(0.1 / kStep) * kStep;
  const CEncodingCase cases[] = {
      {"one", 1.0, {0x01, 0x80, 0x00, 0x00}, 1.0},
      {"minus one", -1.0, {0x80, 0x80, 0x00, 0x00}, -1.0},
      {"half", 0.5, {0x00, 0xC0, 0x00, 0x00}, 0.5},
      {"zero", 0.0, {0x00, 0x00, 0x00, 0x00}, 0.0},
      {"one step", kStep, {0x00, 0x00, 0x00, 0x01}, kStep},
      {"minus one step", -kStep, {0x80, 0x00, 0x00, 0x00}, -kStep},
      {"0.1 truncates", 0.1, {0x00, 0x15, 0x55, 0x55}, below01},
      {"-0.1 truncates toward zero", -0.1, {0x80, 0x15, 0x55, 0x54}, -below01},
      {"largest", 128.0 - kStep, {0x40, 0x00, 0x00, 0x00}, 128.0 - kStep},
      {"smallest", -128.0, {0xC0, 0x00, 0x00, 0x00}, -128.0},
      {"above the range saturates", 200.0, {0x40, 0x00, 0x00, 0x00}, 128.0 - kStep},
      {"below the range saturates", -1e300, {0xC0, 0x00, 0x00, 0x00}, -128.0},
      {"infinity saturates",
       std::numeric_limits<double>::infinity(),
       {0x40, 0, 0, 0},
       128.0 - kStep},
      {"not a number stores zero", std::nan(""), {0x00, 0x00, 0x00, 0x00}, 0.0},
  };
  for (const CEncodingCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Genome.SetGene(5, c.Value);
    EXPECT_EQ(Bytes(5), c.Bytes);
    EXPECT_EQ(Genome.GetGene(5), c.ReadBack);
  }
  EXPECT_LT(below01, 0.1);
  EXPECT_GT(below01 + kStep, 0.1);
}

TEST_F(GeneticWeightGenomeTest, IndicesOutOfRangeReadZeroAndIgnoreWrites) {
  for (int gene = 0; gene < 41; ++gene) Genome.SetGene(gene, 0.25);
  const std::vector<unsigned char> before(Genome.Data, Genome.Data + 164);
  // -1 and 41 lie just outside the valid range 0 to 40. Four times the smallest int overflows, so
  // the index has to be checked before a byte offset is made of it.
  for (int index : {-1, 41, 1000, std::numeric_limits<int>::min()}) {
    SCOPED_TRACE(index);
    EXPECT_EQ(Genome.GetGene(index), 0.0);
    Genome.SetGene(index, 3.0);
    EXPECT_EQ(std::vector<unsigned char>(Genome.Data, Genome.Data + 164), before);
  }
  EXPECT_EQ(Genome.GetGene(40), 0.25);
}

TEST_F(GeneticWeightGenomeTest, RandomizeTakesOneDrawPerByteAndKeepsTheTopBitOfTheTopByte) {
  std::vector<int> draws;
  for (int b = 0; b < 164; ++b) draws.push_back((b * 7919 + 0x1234) & 0x7FFF);
  Random.Script(draws.begin(), draws.end());
  Genome.Randomize();
  EXPECT_EQ(Random.ScriptedLeft(), 0u);
  // Draw 0 is 0x1234: its low byte 0x34 has no top bit, so byte 0 becomes 0. Draw 1 is 0x3123,
  // stored whole as 0x23.
  for (int b = 0; b < 164; ++b) {
    SCOPED_TRACE(b);
    const int low = draws[b] & 0xFF;
    EXPECT_EQ(Genome.Data[b], b % 4 == 0 ? (low & 0x80) : low);
  }
}

// A top byte of 0x00 decodes to 0 up to 2^24 - 1 steps, one of 0x80 to -2^24 up to -1 steps, hence
// -1 included and 1 excluded.
TEST_F(GeneticWeightGenomeTest, RandomGenesLieInMinusOneToOne) {
  for (int round = 0; round < 20; ++round) {
    Genome.Randomize();
    for (int gene = 0; gene < 41; ++gene) {
      const unsigned char top = Genome.Data[4 * gene];
      EXPECT_TRUE(top == 0x00 || top == 0x80) << int(top);
      EXPECT_GE(Genome.GetGene(gene), -1.0);
      EXPECT_LT(Genome.GetGene(gene), 1.0);
    }
  }
}

TEST(GeneticWeightGenome, AllocateDrawsTheGenesAtOnce) {
  CRandom random;
  CWeightGenome genome(random);
  ASSERT_TRUE(genome.Allocate(41));
  EXPECT_EQ(genome.GeneCount, 41);
  EXPECT_EQ(genome.GetSizeInBytes(), 164);
  CRandom replay;
  for (int b = 0; b < 164; ++b) {
    const int low = replay.Next() & 0xFF;
    ASSERT_EQ(genome.Data[b], b % 4 == 0 ? (low & 0x80) : low) << b;
  }
  // Equal states show that Allocate took exactly 164 draws.
  EXPECT_EQ(random.GetState(), replay.GetState());
}

}  // namespace
