/*
 * Tests one generation step of the genetic algorithm, from ranking through selection, crossover
 * and replacement to mutation. A population holds two pools of equal size: the individuals, which
 * carry rank and fitness, and the offspring, into which crossover writes. Init must succeed before
 * the other operations have any effect, and ranks must be set before selection and replacement can
 * use them. The draws are scripted where an exact result is wanted, so these tests also fix the
 * order in which the code consumes random numbers.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SurvivalPopulation.h"

namespace {

class SurvivalPopulationTest : public ::testing::Test {
 protected:
  CFixedClock Clock{777};
  CSurvivalRandom Random{Clock};
  // Population uses Random, and Random uses Clock, so the three must stay in this order.
  CSurvivalPopulation Population{Random};

  void Script(const std::vector<int>& draws) {
    Random.GetGenerator().Script(draws.begin(), draws.end());
  }
  // Calls Init anew for each case and then writes ranks directly, so selection and the search for
  // the worst are tested without RankAll. The genome length 8 and gene width 4 only need to be
  // valid.
  void SetRanks(const std::vector<int>& ranks) {
    ASSERT_TRUE(Population.Init(static_cast<int>(ranks.size()), 8, 4));
    for (int i = 0; i < static_cast<int>(ranks.size()); ++i) {
      Population.IndividualAt(i)->SetRank(ranks[i]);
    }
  }
  void SetFitness(const std::vector<float>& fitness) {
    ASSERT_TRUE(Population.Init(static_cast<int>(fitness.size()), 8, 4));
    for (int i = 0; i < static_cast<int>(fitness.size()); ++i) {
      Population.IndividualAt(i)->SetFitness(fitness[i]);
    }
  }
};

TEST_F(SurvivalPopulationTest, InitChecksItsBoundsAndChangesNothingOnFailure) {
  // A size must lie in 2 to 1024, and a gene may be as wide as the genome but no wider: 320 of 320
  // passes, 321 fails. After a refusal the size and length still read -1, as before any Init.
  struct Case {
    int Size, Length, Width;
    bool Ok;
  } cases[] = {
      {1, 320, 16, false}, {1025, 320, 16, false}, {20, 320, 321, false},
      {20, 0, 16, false},  {20, 320, 0, false},    {20, 65537, 16, false},
      {2, 320, 16, true},  {1024, 320, 320, true}, {20, 320, 16, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Size << "," << c.Length << "," << c.Width);
    CSurvivalPopulation population(Random);
    EXPECT_EQ(population.Init(c.Size, c.Length, c.Width), c.Ok);
    EXPECT_EQ(population.GetSize(), c.Ok ? c.Size : -1);
    EXPECT_EQ(population.GetGenomeLength(), c.Ok ? c.Length : -1);
  }
}

TEST_F(SurvivalPopulationTest, InitFillsBothPoolsWithZeroGenomes) {
  ASSERT_TRUE(Population.Init(20, 320, 16));
  for (int i = 0; i < 20; ++i) {
    SCOPED_TRACE(i);
    for (const CSurvivalIndividual& ind : {Population.GetIndividual(i), Population.GetChild(i)}) {
      EXPECT_EQ(ind.GetGenome(), std::string(320, '0'));
      EXPECT_EQ(ind.GetLength(), 320);
      EXPECT_EQ(ind.GetGeneWidth(), 16);
    }
  }
}

TEST_F(SurvivalPopulationTest, RandomizeAllLeavesTheOffspringAlone) {
  ASSERT_TRUE(Population.Init(3, 4, 2));
  // Three genomes of four characters take 12 draws, and a draw of 0 gives '1'. The offspring stay
  // zero because they are meant to be written by crossover.
  Script(std::vector<int>(12, 0));
  ASSERT_TRUE(Population.RandomizeAll());
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(Population.GetIndividual(i).GetGenome(), "1111");
    EXPECT_EQ(Population.GetChild(i).GetGenome(), "0000");
  }
}

TEST_F(SurvivalPopulationTest, BeforeInitWholePopulationOperationsDoNothing) {
  EXPECT_EQ(Population.GetSize(), -1);
  Population.RankAll();
  Population.NextGeneration();
  EXPECT_EQ(Population.SelectByRank(), -1);
  EXPECT_EQ(Population.FindWorst(), -1);
  EXPECT_EQ(Population.IndividualAt(0), nullptr);
  EXPECT_EQ(Population.GetIndividual(0).GetGenome(), "0");
}

TEST_F(SurvivalPopulationTest, IndicesOutsideThePopulationGiveADefaultIndividual) {
  ASSERT_TRUE(Population.Init(20, 320, 16));
  // Index 20 is the first one outside. 1023 would fit the largest permitted size, but the bound is
  // the size given to Init.
  for (int i : {-1, 20, 1023, 1024}) {
    SCOPED_TRACE(i);
    EXPECT_EQ(Population.GetIndividual(i).GetLength(), 1);
    EXPECT_EQ(Population.GetChild(i).GetGenome(), "0");
    EXPECT_EQ(Population.IndividualAt(i), nullptr);
    EXPECT_EQ(Population.GetFitness(i), 0.0f);
    EXPECT_EQ(Population.GetRank(i), 0);
  }
}

TEST_F(SurvivalPopulationTest, SetIndividualNeedsTheGenomeLengthAndAnIndexInside) {
  ASSERT_TRUE(Population.Init(20, 4, 2));
  Population.IndividualAt(3)->SetRank(5);
  CSurvivalIndividual ind;
  ind.SetLength(4);
  ind.Fill('1');
  CSurvivalIndividual shorter;
  shorter.SetLength(3);
  shorter.Fill('1');
  EXPECT_FALSE(Population.SetIndividual(3, shorter));
  EXPECT_FALSE(Population.SetIndividual(20, ind));
  EXPECT_FALSE(Population.SetIndividual(-1, ind));
  EXPECT_EQ(Population.GetIndividual(3).GetGenome(), "0000");
  EXPECT_TRUE(Population.SetIndividual(3, ind));
  EXPECT_EQ(Population.GetIndividual(3).GetGenome(), "1111");
  // Storing a genome replaces only the genome; the slot keeps its rank of 5.
  EXPECT_EQ(Population.GetRank(3), 5);
}

TEST_F(SurvivalPopulationTest, RankAllCountsLowerFitnessAndSharesTies) {
  // A rank is 1 plus the number of individuals with strictly lower fitness, so the best has the
  // highest rank. In {2, 0, 2, 1} both 2s have two below them and share rank 3. The addition of
  // 1e-9 is lost in single precision, so that case is a tie.
  struct Case {
    const char* Name;
    std::vector<float> Fitness;
    std::vector<int> Ranks;
  } cases[] = {
      {"distinct", {3.0f, 1.0f, 2.0f}, {3, 1, 2}},
      {"all equal", {5.0f, 5.0f, 5.0f}, {1, 1, 1}},
      {"one tie at the top", {2.0f, 0.0f, 2.0f, 1.0f}, {3, 1, 3, 2}},
      {"single precision", {1.0f, 1.0f + 1e-9f, 0.5f}, {2, 2, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    SetFitness(c.Fitness);
    Population.RankAll();
    for (int i = 0; i < static_cast<int>(c.Ranks.size()); ++i) {
      EXPECT_EQ(Population.GetRank(i), c.Ranks[i]) << "individual " << i;
    }
  }
}

TEST_F(SurvivalPopulationTest, FindWorstSkipsUnrankedAndTakesTheLowestIndexOfATie) {
  // The worst is the lowest rank from 1 to 9999. Rank 0 means not ranked, and ranks of 10000 and
  // more are passed over, so -1 is returned when no other rank is left.
  struct Case {
    const char* Name;
    std::vector<int> Ranks;
    int Worst;
  } cases[] = {
      {"rank 0 skipped", {2, 0, 1, 1}, 2},
      {"all ranks 0", {0, 0, 0}, -1},
      {"ceiling skipped", {10000, 20000, 9999}, 2},
      {"only ceiling", {10000, 10000}, -1},
      {"first of equals", {3, 3, 3}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    SetRanks(c.Ranks);
    EXPECT_EQ(Population.FindWorst(), c.Worst);
  }
}

TEST_F(SurvivalPopulationTest, SelectByRankWalksTheRouletteWheel) {
  // The draw is scaled to draw / 32767 * sum of ranks, and the first individual whose running
  // total reaches that value is chosen. With ranks 1, 2, 3 the totals are 1, 3, 6: draw 16383
  // gives 2.9999 and picks index 1, draw 16384 gives 3.0001 and picks index 2. With all ranks 0
  // the threshold is 0, which the first individual already reaches.
  struct Case {
    const char* Name;
    std::vector<int> Ranks;
    int Draw;
    int Chosen;
  } cases[] = {
      {"all ranks 0", {0, 0, 0, 0}, 20000, 0},
      {"draw 0 takes the first", {1, 2, 3}, 0, 0},
      {"top draw takes the last", {1, 2, 3}, 32767, 2},
      {"threshold just below 3", {1, 2, 3}, 16383, 1},
      {"threshold just above 3", {1, 2, 3}, 16384, 2},
      {"rank 0 passed over", {0, 2, 0, 2}, 16384, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    SetRanks(c.Ranks);
    Script({4242, c.Draw});  // the reseed's draw, then the wheel's
    EXPECT_EQ(Population.SelectByRank(), c.Chosen);
    EXPECT_EQ(Random.GetGenerator().ScriptedLeft(), 0u);
  }
}

TEST_F(SurvivalPopulationTest, CrossoverWritesTheChildrenIntoTheOffspring) {
  ASSERT_TRUE(Population.Init(4, 6, 3));
  Population.IndividualAt(1)->Fill('1');
  // The arguments are two parents, two offspring slots and the point. Point 4 keeps three
  // characters, so slot 3 gets "111" from individual 1 and "000" from individual 2, and slot 0
  // gets the reverse.
  Population.Crossover(1, 2, 3, 0, 4);
  EXPECT_EQ(Population.GetChild(3).GetGenome(), "111000");
  EXPECT_EQ(Population.GetChild(0).GetGenome(), "000111");
  // A parent outside the population breeds nothing.
  Population.Crossover(4, 1, 1, 2, 4);
  EXPECT_EQ(Population.GetChild(1).GetGenome(), "000000");
}

TEST_F(SurvivalPopulationTest, MutateAllMutatesChildrenFirstThenIndividuals) {
  ASSERT_TRUE(Population.Init(2, 2, 1));
  // Per genome: the reseed's draw, then one draw per character (0 flips, 32767 keeps).
  Script({1, 0, 32767, 1, 32767, 0, 1, 0, 0, 1, 32767, 32767});
  ASSERT_TRUE(Population.MutateAll(-1.0f));
  EXPECT_EQ(Population.GetChild(0).GetGenome(), "10");
  EXPECT_EQ(Population.GetChild(1).GetGenome(), "01");
  EXPECT_EQ(Population.GetIndividual(0).GetGenome(), "11");
  // The last group of the script keeps both characters. If the individuals were mutated before the
  // offspring, the four expected genomes would change places.
  EXPECT_EQ(Population.GetIndividual(1).GetGenome(), "00");
}

// Twenty individuals with known ranks; scripted draws choose the parents and
// the points, and each genome's mutation flips exactly one known character.
class SurvivalNextGenerationTest : public SurvivalPopulationTest {
 protected:
  static constexpr int kSize = 20;
  static constexpr int kLength = 320;
  // Rank of individual i: a permutation of 1 .. 20, so the ten worst are known.
  static int RankOf(int i) { return ((i * 7) % kSize) + 1; }

  void SetUp() override {
    ASSERT_TRUE(Population.Init(kSize, kLength, 16));
    ASSERT_TRUE(Population.RandomizeAll());
    for (int i = 0; i < kSize; ++i) {
      Population.IndividualAt(i)->SetRank(RankOf(i));
      // Fitness equals rank here, so a survivor can be told from a replaced individual, whose
      // fitness is set to 0.
      Population.IndividualAt(i)->SetFitness(static_cast<float>(RankOf(i)));
    }
  }
};

TEST_F(SurvivalNextGenerationTest, TenWorstReceiveTheBredChildrenAndEveryGenomeMutatesOnItsOwn) {
  std::vector<CSurvivalIndividual> before;
  for (int i = 0; i < kSize; ++i) before.push_back(Population.GetIndividual(i));

  // Breeding: per pair two selections (reseed draw, wheel draw) and a point draw.
  // Wheel draw 0 picks individual 0, 32767 picks individual 19.
  const int pointDraws[] = {0, 1639, 8192, 32767, 16000, 3000, 20000, 31000, 100, 9000};
  std::vector<int> draws;
  std::vector<CSurvivalIndividual> bred(2 * 10);
  for (int p = 0; p < 10; ++p) {
    // The pairs mix both orders and also cross an individual with itself: p = 2 gives 0 with 0 and
    // p = 3 gives 19 with 19, where both children equal the parent.
    const int a = p % 2 == 0 ? 0 : 19;
    const int b = p % 3 == 0 ? 19 : 0;
    draws.insert(draws.end(), {5, a == 0 ? 0 : 32767, 6, b == 0 ? 0 : 32767, pointDraws[p]});
    // The point is the draw scaled to 0 to 20 and cut to an integer: 1639 gives 1.0004 and so 1,
    // and 32767 gives 20. At most the first 19 of the 320 characters therefore stay with a child's
    // own parent.
    const int point = static_cast<int>(20.0 * pointDraws[p] / 32767.0);
    before[a].Crossover(point, before[b], bred[2 * p], bred[2 * p + 1]);
  }
  // Mutation: 20 offspring, then 20 individuals; genome g flips character g only.
  for (int g = 0; g < 2 * kSize; ++g) {
    draws.push_back(7);
    for (int c = 0; c < kLength; ++c) draws.push_back(c == g ? 0 : 32767);
  }
  Script(draws);

  Population.NextGeneration();
  EXPECT_EQ(Random.GetGenerator().ScriptedLeft(), 0u);

  const auto flipped = [](std::string genome, int at) {
    genome[at] = CSurvivalIndividual::Flip(genome[at]);
    return genome;
  };
  for (int k = 0; k < kSize; ++k) {
    SCOPED_TRACE(testing::Message() << "offspring " << k);
    EXPECT_EQ(Population.GetChild(k).GetGenome(), flipped(bred[k].GetGenome(), k));
  }
  int replaced = 0;
  for (int i = 0; i < kSize; ++i) {
    SCOPED_TRACE(testing::Message() << "individual " << i);
    const int rank = RankOf(i);
    const CSurvivalIndividual now = Population.GetIndividual(i);
    // A replaced individual gets rank 0, which FindWorst skips, so the next search finds the next
    // worst. Individual 0 has rank 1 and takes child 0; individual 3 has rank 2 and takes child 1.
    if (rank <= 10) {
      // The individual of rank r was the r-th worst and took child r - 1.
      ++replaced;
      EXPECT_EQ(now.GetRank(), 0);
      EXPECT_EQ(now.GetFitness(), 0.0f);
      // The child is copied in before mutation, and the copy then mutates separately. Individual 0
      // holds bred child 0 with only character 20 flipped, while offspring 0 has only character 0
      // flipped.
      EXPECT_EQ(now.GetGenome(), flipped(bred[rank - 1].GetGenome(), kSize + i));
    } else {
      EXPECT_EQ(now.GetRank(), rank);
      EXPECT_EQ(now.GetFitness(), static_cast<float>(rank));
      EXPECT_EQ(now.GetGenome(), flipped(before[i].GetGenome(), kSize + i));
    }
  }
  EXPECT_EQ(replaced, 10);
}

TEST_F(SurvivalNextGenerationTest, UnscriptedGenerationLeavesExactlyTenFreshIndividuals) {
  Population.NextGeneration();
  int fresh = 0;
  for (int i = 0; i < kSize; ++i) {
    // SetUp gives ranks 1 to 20, so a rank of 0 can only come from a replacement in this
    // generation.
    if (Population.GetRank(i) == 0) {
      ++fresh;
      EXPECT_EQ(Population.GetFitness(i), 0.0f);
    }
  }
  EXPECT_EQ(fresh, 10);
}

}  // namespace
