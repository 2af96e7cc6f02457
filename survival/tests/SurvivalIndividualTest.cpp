/*
 * Pins down the genome string operations of a single individual: random filling, reading genes,
 * crossover, mutation and copying. Results that depend on chance are made exact by scripting the
 * generator's draws, and reseeding is made exact by a clock fixed at 1000. Creating an individual
 * with a generator and mutating one both reseed first, which costs one draw, while Randomize uses
 * its draws for characters only. Rank, fitness and gene width belong to the object and survive
 * operations that replace its genome.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SurvivalIndividual.h"

namespace {

class SurvivalIndividualTest : public ::testing::Test {
 protected:
  CFixedClock Clock{1000};
  // Random is built from Clock, so Clock has to be declared before it; members are initialized in
  // declaration order.
  CSurvivalRandom Random{Clock};

  CSurvivalIndividual Make(const std::string& genome) {
    CSurvivalIndividual ind;
    ind.SetLength(static_cast<int>(genome.size()));
    ind.Fill('0');
    for (int i = 0; i < static_cast<int>(genome.size()); ++i) ind.SetChar(i, genome[i]);
    return ind;
  }
};

TEST_F(SurvivalIndividualTest, DefaultIsOneZeroCharacterUnranked) {
  const CSurvivalIndividual ind;
  EXPECT_EQ(ind.GetLength(), 1);
  EXPECT_EQ(ind.GetGenome(), "0");
  EXPECT_EQ(ind.GetRank(), 0);
  EXPECT_EQ(ind.GetFitness(), 0.0f);
}

TEST_F(SurvivalIndividualTest, CreatingWithAGeneratorReseedsIt) {
  // srand(time * rand): the first draw of seed 1 is 41.
  Random.GetGenerator().Seed(1);
  const CSurvivalIndividual ind(Random);
  // The state is still the product 41000, so no further draw follows the reseed and the new genome
  // is plain "0".
  EXPECT_EQ(Random.GetGenerator().GetState(), 1000u * 41u);
  EXPECT_EQ(ind.GetGenome(), "0");
}

TEST_F(SurvivalIndividualTest, RandomizeGivesOneBelowTheMidDraw) {
  struct Case {
    const char* Name;
    int Draw;
    char Expected;
  } cases[] = {
      {"zero", 0, '1'}, {"just below", 16382, '1'}, {"at", 16383, '0'}, {"top", 32767, '0'}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    CSurvivalIndividual ind;
    ind.SetLength(320);
    const std::vector<int> draws(320, c.Draw);
    Random.GetGenerator().Script(draws.begin(), draws.end());
    ASSERT_TRUE(ind.Randomize(Random));
    EXPECT_EQ(Random.GetGenerator().ScriptedLeft(), 0u);
    EXPECT_EQ(ind.GetGenome(), std::string(320, c.Expected));
  }
}

TEST_F(SurvivalIndividualTest, FlipSwapsBitsAndMarksAnythingElseUndefined) {
  // Flipping '?' leaves it '?', so an undefined character can't turn back into a valid bit by
  // mutation.
  const std::pair<char, char> cases[] = {{'0', '1'}, {'1', '0'}, {'?', '?'}, {'x', '?'}};
  for (const auto& [in, out] : cases) {
    SCOPED_TRACE(in);
    EXPECT_EQ(CSurvivalIndividual::Flip(in), out);
  }
}

TEST_F(SurvivalIndividualTest, GetGeneReadsMostSignificantFirst) {
  // Gene n covers the characters from (n - 1) * width, with n counted from 1. In "1?x1" the middle
  // two count as 0, giving binary 1001 = 9. In "000011" with width 4, gene 2 has only "11" left,
  // which reads as 3 and isn't padded on the right to 12.
  struct Case {
    const char* Name;
    std::string Genome;
    int Width;
    int Gene;
    int Expected;
  } cases[] = {
      {"fourteen zeros then two ones", std::string(14, '0') + "11" + std::string(304, '0'), 16, 1,
       3},
      {"gene past the end", std::string(320, '1'), 16, 21, 0},
      {"gene 0 does not exist", std::string(320, '1'), 16, 0, 0},
      {"all ones", std::string(320, '1'), 16, 20, 65535},
      {"leading one", "1" + std::string(15, '0'), 16, 1, 32768},
      {"only '1' counts", "1?x1", 4, 1, 9},
      {"partial gene at the end", "000011", 4, 2, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    CSurvivalIndividual one = Make(c.Genome);
    one.SetGeneWidth(c.Width);
    EXPECT_EQ(one.GetGene(c.Gene), c.Expected);
  }
}

TEST_F(SurvivalIndividualTest, CrossoverSplitsAtPointMinusOne) {
  // Each child keeps the first Point - 1 characters of its own parent and takes the rest from the
  // other one. Point 5 keeps four, so child 1 is "1111" + "000000". Points of 1 or less keep
  // nothing, which swaps the parents, and points of 11 or more keep all ten characters.
  struct Case {
    int Point;
    std::string Child1;
    std::string Child2;
  } cases[] = {
      {0, "0000000000", "1111111111"},  {1, "0000000000", "1111111111"},
      {5, "1111000000", "0000111111"},  {10, "1111111110", "0000000001"},
      {11, "1111111111", "0000000000"}, {25, "1111111111", "0000000000"},
      {-3, "0000000000", "1111111111"},
  };
  const CSurvivalIndividual p1 = Make("1111111111");
  const CSurvivalIndividual p2 = Make("0000000000");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Point);
    CSurvivalIndividual child1;
    CSurvivalIndividual child2;
    // These values differ from a fresh individual's, so the checks below show that crossover
    // writes only length and genome into a child.
    child1.SetRank(7);
    child1.SetFitness(2.5f);
    child1.SetGeneWidth(4);
    ASSERT_TRUE(p1.Crossover(c.Point, p2, child1, child2));
    EXPECT_EQ(child1.GetGenome(), c.Child1);
    EXPECT_EQ(child2.GetGenome(), c.Child2);
    EXPECT_EQ(child1.GetLength(), 10);
    EXPECT_EQ(child2.GetLength(), 10);
    EXPECT_EQ(child1.GetRank(), 7);
    EXPECT_EQ(child1.GetFitness(), 2.5f);
    EXPECT_EQ(child1.GetGeneWidth(), 4);
  }
}

TEST_F(SurvivalIndividualTest, CrossoverTakesTheFirstParentsLengthAndMayWriteIntoAParent) {
  CSurvivalIndividual p1 = Make("111111");
  CSurvivalIndividual p2 = Make("0000");
  ASSERT_TRUE(p1.Crossover(3, p2, p1, p2));
  EXPECT_EQ(p1.GetGenome(), "1100??");
  EXPECT_EQ(p2.GetGenome(), "001111");
  EXPECT_EQ(p2.GetLength(), 6);
  // Crossing with itself copies itself into both children.
  CSurvivalIndividual self = Make("1010");
  ASSERT_TRUE(self.Crossover(2, self, self, p2));
  EXPECT_EQ(self.GetGenome(), "1010");
  EXPECT_EQ(p2.GetGenome(), "1010");
}

TEST_F(SurvivalIndividualTest, MutateWithRateMinusOneFlipsExactlyAtDrawsUpTo102) {
  // The boundary for rate -1 lies between 102 / 32767 = 0.00311 and 103 / 32767 = 0.00314, on
  // either side of 1/320 = 0.003125. Four of the eight pattern entries flip, and the comparison
  // with 102 below must match this boundary.
  const int pattern[] = {0, 50, 101, 102, 103, 104, 500, 32767};
  std::vector<int> draws{12345};  // consumed by the reseed
  for (int i = 0; i < 320; ++i) draws.push_back(pattern[i % 8]);
  Random.GetGenerator().Script(draws.begin(), draws.end());

  CSurvivalIndividual source = Make(std::string(160, '0') + std::string(159, '1') + "?");
  CSurvivalIndividual target;
  ASSERT_TRUE(source.Mutate(target, -1.0f, Random));
  EXPECT_EQ(Random.GetGenerator().ScriptedLeft(), 0u);
  ASSERT_EQ(target.GetLength(), 320);
  for (int i = 0; i < 320; ++i) {
    SCOPED_TRACE(i);
    const bool flips = pattern[i % 8] <= 102;
    EXPECT_EQ(target.GetChar(i),
              flips ? CSurvivalIndividual::Flip(source.GetChar(i)) : source.GetChar(i));
  }
  // The reseed used the clock and the first draw.
  EXPECT_EQ(Random.GetGenerator().GetState(), 1000u * 12345u);
}

TEST_F(SurvivalIndividualTest, MutateInPlaceWithAnExplicitRate) {
  CSurvivalIndividual ind = Make("0000");
  // Rate 0.5: draw * (1/32767) < 0.5 flips; 16383 gives 0.49998..., 16384 does not.
  Random.GetGenerator().Script({1, 16383, 16384, 0, 32767});
  ASSERT_TRUE(ind.Mutate(ind, 0.5f, Random));
  EXPECT_EQ(ind.GetGenome(), "1010");
}

TEST_F(SurvivalIndividualTest, AssignTakesLengthAndGenomeOnly) {
  CSurvivalIndividual ind;
  ind.SetRank(4);
  ind.SetFitness(1.5f);
  ind.SetGeneWidth(8);
  CSurvivalIndividual other = Make("101");
  other.SetRank(9);
  other.SetFitness(9.0f);
  other.SetGeneWidth(1);
  // Assign returns the updated target, so the copy carries rank 4, fitness 1.5 and gene width 8
  // from ind, not the values of other.
  const CSurvivalIndividual copy = ind.Assign(other);
  for (const CSurvivalIndividual* r :
       std::initializer_list<const CSurvivalIndividual*>{&ind, &copy}) {
    EXPECT_EQ(r->GetGenome(), "101");
    EXPECT_EQ(r->GetLength(), 3);
    EXPECT_EQ(r->GetRank(), 4);
    EXPECT_EQ(r->GetFitness(), 1.5f);
    EXPECT_EQ(r->GetGeneWidth(), 8);
  }
}

TEST_F(SurvivalIndividualTest, CharactersOutsideTheGenomeAreUndefinedAndNotWritten) {
  CSurvivalIndividual ind = Make("01");
  EXPECT_EQ(ind.GetChar(-1), '?');
  EXPECT_EQ(ind.GetChar(2), '?');
  EXPECT_FALSE(ind.SetChar(2, '1'));
  EXPECT_FALSE(ind.SetChar(-1, '1'));
  EXPECT_EQ(ind.GetGenome(), "01");
}

TEST_F(SurvivalIndividualTest, OverlongGenomesAreRefusedAndLeaveTheGenome) {
  CSurvivalIndividual ind = Make("01");
  // SetLength accepts the number without touching the genome; the limit is enforced by the
  // operations that use the length, which return false and change neither the source nor the
  // target.
  ind.SetLength(CSurvivalIndividual::kMaxLength + 1);
  EXPECT_FALSE(ind.Fill('1'));
  EXPECT_FALSE(ind.Randomize(Random));
  CSurvivalIndividual target;
  EXPECT_FALSE(ind.Mutate(target, 0.5f, Random));
  EXPECT_EQ(ind.GetGenome(), "01");
  EXPECT_EQ(target.GetGenome(), "0");
}

}  // namespace
