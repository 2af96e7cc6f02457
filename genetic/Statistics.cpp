/*
 * Computes mean, sample deviation and maximum in one pass. The values must arrive ranked, since
 * the better half is taken by position and Max is the first entry.
 */
#include "Statistics.h"

#include <cmath>

namespace {

// Rounding can push the variance of equal values just below zero, where sqrt would give NaN.
double RootOrZero(double value) { return value > 0.0 ? std::sqrt(value) : 0.0; }

}  // namespace

CGenerationStatistics ComputeStatistics(const double* fitness, int count) {
  CGenerationStatistics s;
  if (count <= 0) return s;
  // For 20 members top is 11, so the divisor count / 2 below is 10, one less than m.
  const int top = count / 2 + 1;
  double sum = 0.0, sumSq = 0.0, sumTop = 0.0, sumSqTop = 0.0;
  for (int i = 0; i < count; ++i) {
    const double f = fitness[i];
    sum += f;
    sumSq += f * f;
    if (i < top) {
      sumTop += f;
      sumSqTop += f * f;
    }
  }
  // With a single member the better half is larger than the population.
  const int m = top < count ? top : count;
  s.Average = sum / count;
  s.BetterHalfAverage = sumTop / m;
  if (count > 1) {
    s.SDev =
        RootOrZero((s.Average * s.Average * count - 2 * s.Average * sum + sumSq) / (count - 1));
    s.BetterHalfSDev = RootOrZero((s.BetterHalfAverage * s.BetterHalfAverage * m -
                                   2 * s.BetterHalfAverage * sumTop + sumSqTop) /
                                  (count / 2));
  }
  s.Max = fitness[0];
  return s;
}
