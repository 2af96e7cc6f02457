/*
 * Tests mutation, crossover and copying on plain byte strings, where the expected bits can be
 * worked out by hand. Scripted draws fix the positions the operators choose, and the number of
 * draws left shows how many they took. Where the draws don't matter, two generators with equal
 * seeds are compared, or a recording subclass catches the gap that a rate is turned into. Bits
 * count from the lowest bit of byte 0 upward.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Genome.h"
#include "Random.h"
#include "WeightGenome.h"

namespace {

// A small bit string for the operators, which know nothing of genes.
class CBitString : public CGenome {
 public:
  CBitString(CRandom& random, std::vector<unsigned char> bytes)
      : CGenome(random), Bytes(std::move(bytes)) {}
  // An empty string reports null data, the case in which the operators must do nothing.
  unsigned char* GetData() override { return Bytes.empty() ? nullptr : Bytes.data(); }
  int GetSizeInBytes() override { return static_cast<int>(Bytes.size()); }
  std::vector<unsigned char> Bytes;
};

// Records the gaps the rate operators choose instead of applying them.
class CGapRecorder : public CBitString {
 public:
  using CBitString::CBitString;
  // The rate operators call these virtual functions, so overriding them shows the computed gap
  // without touching a bit.
  void Mutate(int gap) override { MutateGaps.push_back(gap); }
  void Crossover(CGenome&, int gap) override { CrossoverGaps.push_back(gap); }
  std::vector<int> MutateGaps;
  std::vector<int> CrossoverGaps;
};

// One scripted mutation. DrawsLeft tells a loop that stops at the end of the string from one that
// draws once too often.
struct CMutateCase {
  const char* Name;
  int Gap;
  std::vector<int> Draws;
  std::vector<unsigned char> After;  // from two clear bytes
  std::size_t DrawsLeft;
};

// The position grows by each draw modulo the gap, and the bit there is inverted until the position
// passes bit 15. With gap 10, the draws 21, 18 and 99 count as 1, 8 and 9: bits 1 and 9 are
// inverted, and 18 ends it.
TEST(GeneticMutate, InvertsBitsAtTheDrawnSteps) {
  const CMutateCase cases[] = {
      // 3, 3 (restored), 7, 11, 15, then 19 ends it.
      {"steps of 0 restore a bit", 5, {3, 0, 4, 4, 4, 4}, {0x80, 0x88}, 0},
      {"first position beyond the end", 20, {17, 9}, {0x00, 0x00}, 1},
      {"draws are taken modulo the gap", 10, {21, 18, 99}, {0x02, 0x02}, 0},
      {"gap 0 does nothing", 0, {1, 1}, {0x00, 0x00}, 2},
      {"negative gap does nothing", -3, {1, 1}, {0x00, 0x00}, 2},
  };
  for (const CMutateCase& c : cases) {
    SCOPED_TRACE(c.Name);
    CRandom random;
    random.Script(c.Draws.begin(), c.Draws.end());
    CBitString genome(random, {0x00, 0x00});
    genome.Mutate(c.Gap);
    EXPECT_EQ(genome.Bytes, c.After);
    EXPECT_EQ(random.ScriptedLeft(), c.DrawsLeft);
  }
}

// Modulo 1 each step would be 0 and the position would never advance, so gap 1 has to act as 2.
// Equal generator states show that both took the same number of draws.
TEST(GeneticMutate, GapOneAdvancesLikeGapTwo) {
  CRandom a(77), b(77);
  CBitString withOne(a, std::vector<unsigned char>(32, 0));
  CBitString withTwo(b, std::vector<unsigned char>(32, 0));
  withOne.Mutate(1);
  withTwo.Mutate(2);
  EXPECT_EQ(withOne.Bytes, withTwo.Bytes);
  EXPECT_EQ(a.GetState(), b.GetState());
}

TEST(GeneticMutate, EmptyGenomeDoesNothing) {
  CRandom random;
  random.Script({1});
  CBitString genome(random, {});
  genome.Mutate(5);
  genome.Crossover(genome, 5);
  // The one scripted draw is still there: neither operator asked for a number.
  EXPECT_EQ(random.ScriptedLeft(), 1u);
}

// Even draws below the gap average about half of it, so 2 / rate inverts roughly that share of the
// bits: 0.02 gives gap 100 and a step of about 50. The quotient is truncated (0.3 gives 6),
// limited to the largest int, and 0 for rates of 0 or less.
TEST(GeneticMutate, RateBecomesGapTwoOverRate) {
  struct {
    double Rate;
    int Gap;
  } const cases[] = {{0.02, 100}, {0.002, 1000}, {0.01, 200}, {1.0, 2},
                     {0.3, 6},    {0.0, 0},      {-0.5, 0},   {1e-300, 2147483647}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Rate);
    CRandom random;
    CGapRecorder genome(random, {0x00});
    genome.MutateWithRate(c.Rate);
    EXPECT_EQ(genome.MutateGaps, std::vector<int>{c.Gap});
  }
}

TEST(GeneticMutate, RateZeroLeavesTheGenomeAndTheGeneratorAlone) {
  CRandom random;
  CBitString genome(random, {0x5A, 0xA5});
  genome.MutateWithRate(0.0);
  genome.MutateWithRate(-1.0);
  EXPECT_EQ(genome.Bytes, (std::vector<unsigned char>{0x5A, 0xA5}));
  // 1 is the state of a generator that was neither seeded nor used.
  EXPECT_EQ(random.GetState(), 1u);
}

struct CCrossoverCase {
  const char* Name;
  int Gap;
  std::vector<int> Draws;
  std::vector<unsigned char> Mine;    // from 00 00
  std::vector<unsigned char> Theirs;  // from FF FF
};

// The cut points divide the string into segments counted from 0, and those with even numbers
// change sides. The draws 3, 5, 19 cut at 3 and 8: bits 0 to 2 and 8 to 15 are exchanged, bits 3
// to 7 stay, which gives 07 FF.
TEST(GeneticCrossover, ExchangesTheEvenSegments) {
  const CCrossoverCase cases[] = {
      {"single cut point: heads exchanged", 20, {5, 19}, {0x1F, 0x00}, {0xE0, 0xFF}},
      {"no cut point: everything exchanged", 20, {17}, {0xFF, 0xFF}, {0x00, 0x00}},
      {"cut at the end counts as none", 20, {16}, {0xFF, 0xFF}, {0x00, 0x00}},
      {"two cuts: last segment even", 20, {3, 5, 19}, {0x07, 0xFF}, {0xF8, 0x00}},
      // cuts 4, 4, 10: segment 1 is empty, segment 2 follows on from segment 0.
      {"zero-length segment still counts", 20, {4, 0, 6, 19}, {0xFF, 0x03}, {0x00, 0xFC}},
      {"cut at 0: segment 0 is empty", 20, {0, 19}, {0x00, 0x00}, {0xFF, 0xFF}},
      {"draws modulo the gap", 7, {12, 6, 6}, {0x1F, 0xF8}, {0xE0, 0x07}},
  };
  for (const CCrossoverCase& c : cases) {
    SCOPED_TRACE(c.Name);
    CRandom random;
    random.Script(c.Draws.begin(), c.Draws.end());
    CBitString mine(random, {0x00, 0x00});
    CBitString theirs(random, {0xFF, 0xFF});
    mine.Crossover(theirs, c.Gap);
    EXPECT_EQ(mine.Bytes, c.Mine);
    EXPECT_EQ(theirs.Bytes, c.Theirs);
    EXPECT_EQ(random.ScriptedLeft(), 0u);
  }
}

// The first segment, bits 0 to 3, is exchanged and the set mask bits are kept: A5 takes the low
// half of 5A and becomes AA.
TEST(GeneticCrossover, MixedBitsFollowTheMask) {
  CRandom random;
  random.Script({4, 19});  // mask: bits 4 to 15 set
  CBitString mine(random, {0xA5, 0x3C});
  CBitString theirs(random, {0x5A, 0xC3});
  mine.Crossover(theirs, 20);
  EXPECT_EQ(mine.Bytes, (std::vector<unsigned char>{0xAA, 0x3C}));
  EXPECT_EQ(theirs.Bytes, (std::vector<unsigned char>{0x55, 0xC3}));
}

// Unlike Mutate, which does nothing for a gap of 0 or less, Crossover raises these gaps to 2.
TEST(GeneticCrossover, GapsBelowTwoAdvanceLikeGapTwo) {
  for (int gap : {1, 0, -5}) {
    SCOPED_TRACE(gap);
    CRandom a(9), b(9);
    CBitString mineA(a, std::vector<unsigned char>(16, 0x00));
    CBitString theirsA(a, std::vector<unsigned char>(16, 0xFF));
    CBitString mineB(b, std::vector<unsigned char>(16, 0x00));
    CBitString theirsB(b, std::vector<unsigned char>(16, 0xFF));
    mineA.Crossover(theirsA, gap);
    mineB.Crossover(theirsB, 2);
    EXPECT_EQ(mineA.Bytes, mineB.Bytes);
    EXPECT_EQ(theirsA.Bytes, theirsB.Bytes);
    EXPECT_EQ(a.GetState(), b.GetState());
  }
}

TEST(GeneticCrossover, RateBecomesAGapOfTheBitCount) {
  struct {
    double Rate;
    int Gap;
  } const cases[] = {{0.5, 656}, {0.0, 1312}, {1.0, 0}, {0.999, 1}, {0.25, 984}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Rate);
    CRandom random;
    CGapRecorder mine(random, std::vector<unsigned char>(164, 0));
    CGapRecorder theirs(random, std::vector<unsigned char>(164, 0));
    mine.CrossoverWithRate(theirs, c.Rate);
    EXPECT_EQ(mine.CrossoverGaps, std::vector<int>{c.Gap});
  }
}

// Rate 1.0 gives gap 0, so the loop ends only because Crossover raises it.
TEST(GeneticCrossover, RateOneOnARealGenomeEnds) {
  CRandom random;
  CWeightGenome mine(random), theirs(random);
  ASSERT_TRUE(mine.Allocate(41));
  ASSERT_TRUE(theirs.Allocate(41));
  const std::vector<unsigned char> a(mine.Data, mine.Data + 164), b(theirs.Data, theirs.Data + 164);
  mine.CrossoverWithRate(theirs, 1.0);
  // Every bit is either kept or exchanged.
  for (int i = 0; i < 164; ++i) {
    // An equal XOR alone would miss a pair of 0 bits turned into two 1 bits; the AND below rules
    // that out.
    ASSERT_EQ(mine.Data[i] ^ theirs.Data[i], a[i] ^ b[i]) << i;
    ASSERT_EQ(mine.Data[i] & theirs.Data[i], a[i] & b[i]) << i;
  }
}

TEST(GeneticCopy, CopiesTheSourceBytes) {
  CRandom random;
  CBitString target(random, {0, 0, 0});
  CBitString source(random, {1, 2, 3});
  target.CopyFrom(source);
  EXPECT_EQ(target.Bytes, (std::vector<unsigned char>{1, 2, 3}));
  CBitString empty(random, {});
  target.CopyFrom(empty);  // no data: nothing happens
  EXPECT_EQ(target.Bytes, (std::vector<unsigned char>{1, 2, 3}));
  CBitString shorter(random, {9});
  target.CopyFrom(shorter);  // never reads past the source
  // Only the first byte is replaced; the target keeps its length and the rest of its bytes.
  EXPECT_EQ(target.Bytes, (std::vector<unsigned char>{9, 2, 3}));
}

}  // namespace
