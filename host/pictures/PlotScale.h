// Axis ticks for the plots: a "nice" step (1, 2 or 5 times a power of ten)
// that covers a range with a handful of ticks, and tick labels as plain
// numbers with just the decimals the step needs.
#pragma once

#include <string>
#include <vector>

struct CAxisTicks {
  double Lo = 0.0;  // first tick, at or below the range's low end
  double Hi = 1.0;  // last tick, at or above its high end
  double Step = 1.0;
  int Decimals = 0;  // decimals that tell two neighbouring ticks apart
  std::vector<double> Values;
};

// Ticks from a multiple of the step at or below lo to one at or above hi,
// about `target` of them. With wholeSteps the step is at least 1 and whole
// (for counts such as generations). An empty or reversed range is widened.
CAxisTicks NiceTicks(double lo, double hi, int target, bool wholeSteps = false);

// "12000", "-0.25", "0"; very large or tiny magnitudes in exponent form.
std::string TickLabel(double value, int decimals);
