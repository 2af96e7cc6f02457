/*
 * Checks the generator against a known sequence, the independence of its objects and the order of
 * scripted draws, and takes a brief look at the fixed and system clocks.
 */
#include <gtest/gtest.h>

#include "Clock.h"
#include "Random.h"

TEST(Random, FirstDrawsFromSeedOneMatchTheClassicGenerator) {
  // The classic generator seeded with 1 starts 41, 18467, 6334, 26500, 19169.
  CRandom r;
  // From seed 1 the state becomes 214013 + 2531011 = 2745024, which shifted right by 16 bits gives
  // 41.
  const int expected[] = {41, 18467, 6334, 26500, 19169};
  for (int e : expected) EXPECT_EQ(r.Next(), e);
}

TEST(Random, SeedRestartsAndObjectsShareNothing) {
  CRandom a, b;
  a.Next();
  a.Next();
  EXPECT_EQ(b.Next(), 41);
  a.Seed(1);
  EXPECT_EQ(a.Next(), 41);
  a.Seed(12345);
  CRandom c(12345);
  for (int i = 0; i < 100; ++i) {
    const int v = a.Next();
    EXPECT_EQ(v, c.Next());
    EXPECT_GE(v, 0);
    EXPECT_LE(v, CRandom::kMax);
  }
}

TEST(Random, ScriptedDrawsComeFirstThenTheGeneratorResumes) {
  CRandom r;
  r.Script({7, 32767, 0});
  EXPECT_EQ(r.Next(), 7);
  EXPECT_EQ(r.Next(), 32767);
  EXPECT_EQ(r.Next(), 0);
  EXPECT_EQ(r.ScriptedLeft(), 0u);
  // Scripted draws leave the state alone, so the generator's first own draw is still 41.
  EXPECT_EQ(r.Next(), 41);
}

TEST(Clock, FixedClockStandsStillAndSystemClockIsNow) {
  CFixedClock fixed(1000);
  EXPECT_EQ(fixed.Seconds(), 1000);
  fixed.Set(2000);
  EXPECT_EQ(fixed.Seconds(), 2000);
  // 1700000000 falls in November 2023; a machine set to an earlier date fails here.
  EXPECT_GT(CClock::System().Seconds(), 1700000000);
}
