/*
 * Checks the statistics of a generation, computed from a fitness array ranked best first. The
 * better half is the first n / 2 + 1 entries, and each deviation divides by one less than the
 * number of values it covers. The ranking is taken as given, so the first entry is reported as the
 * maximum.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Statistics.h"

namespace {

TEST(GeneticStatistics, TwentyRankedMembers) {
  std::vector<double> fitness;
  for (int f = 20; f >= 1; --f) fitness.push_back(f);
  const CGenerationStatistics s = ComputeStatistics(fitness.data(), 20);
  EXPECT_EQ(s.Average, 10.5);
  // With the sums 210 and 2870: 10.5 * 10.5 * 20 - 2 * 10.5 * 210 + 2870 = 665, and 665 / 19 = 35.
  EXPECT_EQ(s.SDev, std::sqrt(35.0));  // every partial result is an exact integer
  EXPECT_EQ(s.BetterHalfAverage, 15.0);
  EXPECT_EQ(s.BetterHalfSDev, std::sqrt(11.0));
  EXPECT_EQ(s.Max, 20.0);
}

TEST(GeneticStatistics, DeviationsUseTheSinglePassFormInItsOrder) {
  // Values whose two-pass deviations differ from the single-pass ones in the last bits.
  const double fitness[] = {1.0, 0.9, 0.8, 0.7, 0.6, 0.5, 0.4};
  // The better half has 7 / 2 + 1 = 4 members, and its divisor 7 / 2 = 3 is one less.
  const int n = 7, m = 4;
  double sum = 0.0, sumSq = 0.0, sumTop = 0.0, sumSqTop = 0.0;
  for (int i = 0; i < n; ++i) {
    sum += fitness[i];
    sumSq += fitness[i] * fitness[i];
    if (i < m) {
      sumTop += fitness[i];
      sumSqTop += fitness[i] * fitness[i];
    }
  }
  const double average = sum / n;
  const double top = sumTop / m;
  const CGenerationStatistics s = ComputeStatistics(fitness, n);
  EXPECT_EQ(s.Average, average);
  EXPECT_EQ(s.BetterHalfAverage, top);
  EXPECT_EQ(s.SDev, std::sqrt((average * average * n - 2 * average * sum + sumSq) / (n - 1)));
  EXPECT_EQ(s.BetterHalfSDev, std::sqrt((top * top * m - 2 * top * sumTop + sumSqTop) / (n / 2)));
  EXPECT_EQ(s.Max, 1.0);
}

TEST(GeneticStatistics, TwoMembersAreBothTheBetterHalf) {
  const double fitness[] = {3.0, 1.0};
  const CGenerationStatistics s = ComputeStatistics(fitness, 2);
  EXPECT_EQ(s.Average, 2.0);
  EXPECT_EQ(s.BetterHalfAverage, 2.0);
  EXPECT_DOUBLE_EQ(s.SDev, std::sqrt(2.0));
  EXPECT_DOUBLE_EQ(s.BetterHalfSDev, std::sqrt(2.0));  // divides by 2 div 2 = 1
  EXPECT_EQ(s.Max, 3.0);
}

// Ranking also looks at age, so a larger fitness can stand further down; Max still comes from the
// first entry.
TEST(GeneticStatistics, MaxIsTheFirstMemberNotTheLargest) {
  const double fitness[] = {1.0, 5.0, 2.0, 0.0, 0.0, 0.0};
  EXPECT_EQ(ComputeStatistics(fitness, 6).Max, 1.0);
}

TEST(GeneticStatistics, RoundingBelowZeroUnderTheRootGivesZero) {
  // Equal fitnesses whose single-pass deviation rounds to a tiny negative.
  bool sawNegative = false;
  for (double value : {0.1, 0.7, 1.1, 3.3, 1e-10, 12345.678, 0.3}) {
    SCOPED_TRACE(value);
    const std::vector<double> fitness(20, value);
    const double average = (value * 20) / 20;
    double sum = 0.0, sumSq = 0.0;
    for (double f : fitness) {
      sum += f;
      sumSq += f * f;
    }
    const double average2 = sum / 20;
    if ((average2 * average2 * 20 - 2 * average2 * sum + sumSq) / 19 < 0.0) sawNegative = true;
    const CGenerationStatistics s = ComputeStatistics(fitness.data(), 20);
    EXPECT_GE(s.SDev, 0.0);
    EXPECT_GE(s.BetterHalfSDev, 0.0);
    EXPECT_FALSE(std::isnan(s.SDev));
    EXPECT_FALSE(std::isnan(s.BetterHalfSDev));
    EXPECT_LT(s.SDev, 1e-6 * (average > 1 ? average : 1));
  }
  EXPECT_TRUE(sawNegative) << "no case exercised the negative quantity";
}

// The -1e10 marker is not filtered out: one unevaluated member pulls the average down to
// -4999999999.
TEST(GeneticStatistics, UnevaluatedMembersCountWithTheirMarker) {
  const double fitness[] = {2.0, -1e10};
  const CGenerationStatistics s = ComputeStatistics(fitness, 2);
  EXPECT_EQ(s.Average, (2.0 + -1e10) / 2);
  EXPECT_EQ(s.Max, 2.0);
}

}  // namespace
