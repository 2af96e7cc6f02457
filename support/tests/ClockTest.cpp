/*
 * Checks that the simulated clock follows the milliseconds given to Advance and that the system
 * clock takes no notice of them.
 */
#include <gtest/gtest.h>

#include "Clock.h"

TEST(SimulatedClock, StartsAtItsEpochAndCountsWholeSecondsOfTheStepsGiven) {
  CSimulatedClock clock(946684800);
  EXPECT_EQ(clock.Seconds(), 946684800);
  for (int i = 0; i < 99; ++i) clock.Advance(10);
  EXPECT_EQ(clock.Seconds(), 946684800) << "990 ms are not a second yet";
  // The 990 ms must have been carried over for these 10 to complete a second.
  clock.Advance(10);
  EXPECT_EQ(clock.Seconds(), 946684801);
  clock.Advance(60000);
  EXPECT_EQ(clock.Seconds(), 946684861);
  clock.Advance(-5000);
  clock.Advance(0);
  EXPECT_EQ(clock.Seconds(), 946684861) << "no time runs backwards";
}

TEST(SimulatedClock, TheSystemClockIgnoresSteps) {
  CClock& system = CClock::System();
  const std::int64_t before = system.Seconds();
  // One hour; if it counted, the difference would reach 3600.
  system.Advance(3600 * 1000);
  EXPECT_LT(system.Seconds() - before, 3600);
}
