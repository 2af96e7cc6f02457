// The five statistics of a ranked generation: mean and sample deviation of
// all members and of the better half (the first count div 2 + 1), and the
// fitness of the first member.
#pragma once

struct CGenerationStatistics {
  double Average = 0.0;
  double SDev = 0.0;
  double BetterHalfAverage = 0.0;
  double BetterHalfSDev = 0.0;
  double Max = 0.0;
};

// fitness holds count values in ranked order. The deviations use the
// single-pass form; a negative quantity under the root (rounding) gives 0.0.
CGenerationStatistics ComputeStatistics(const double* fitness, int count);
