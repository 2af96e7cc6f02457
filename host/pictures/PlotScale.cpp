/*
 * Picks axis ticks and prints their labels. NiceTicks repairs the range, takes a step from
 * NiceStep and rounds both ends outward to multiples of it; its Decimals suit TickLabel.
 */
#include "PlotScale.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

namespace {

double NiceStep(double raw) {
  const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
  const double n = raw / magnitude;
  // Rounding up keeps the ticks few: 0 to 97 with target 5 gives raw 19.4, n 1.94 and step 20, so
  // the ticks run 0, 20 up to 100.
  const double factor = n <= 1.0 ? 1.0 : n <= 2.0 ? 2.0 : n <= 5.0 ? 5.0 : 10.0;
  return factor * magnitude;
}

}  // namespace

CAxisTicks NiceTicks(double lo, double hi, int target, bool wholeSteps) {
  CAxisTicks t;
  if (!std::isfinite(lo) || !std::isfinite(hi)) lo = 0.0, hi = 1.0;
  if (hi < lo) std::swap(lo, hi);
  if (hi - lo <= 0.0) {
    const double pad = lo == 0.0 ? 1.0 : std::fabs(lo) * 0.1;
    lo -= pad;
    hi += pad;
  }
  if (target < 1) target = 1;
  t.Step = NiceStep((hi - lo) / target);
  if (wholeSteps && t.Step < 1.0) t.Step = 1.0;
  t.Lo = std::floor(lo / t.Step) * t.Step;
  t.Hi = std::ceil(hi / t.Step) * t.Step;
  // About `target` ticks; the bound guards against a range so wide that its
  // span is no number (no ticks then) or rounding gone wild.
  const double steps = std::round((t.Hi - t.Lo) / t.Step);
  const long long count =
      steps >= 0.0 ? static_cast<long long>(std::min(steps, 4.0 * target + 4.0)) : -1;
  for (long long k = 0; k <= count; ++k) {
    double v = t.Lo + static_cast<double>(k) * t.Step;
    if (std::fabs(v) < t.Step * 1e-9) v = 0.0;  // no "-0" or 1e-17 for zero
    t.Values.push_back(v);
  }
  // Step 0.05 has a logarithm near -1.3, floored to -2, so two decimals; the small term stops
  // rounding just below a whole power from adding one.
  t.Decimals = std::max(0, static_cast<int>(-std::floor(std::log10(t.Step) + 1e-9)));
  return t;
}

std::string TickLabel(double value, int decimals) {
  char b[64];
  const double a = std::fabs(value);
  if (a >= 1.0e9 || (a > 0.0 && decimals > 6))
    std::snprintf(b, sizeof b, "%.3g", value);
  else
    std::snprintf(b, sizeof b, "%.*f", decimals, value);
  return b;
}
