// The Khepera's infrared sensor model: a host distance becomes a proximity
// reading, a host light level an ambient reading.
//   proximity = trunc(clamp(50 / d^2 - 50, 0, 1023)), not-a-number reads 1023
//   ambient   = trunc(light x 1024), saturated to the 32-bit range, not-a-number reads 0
#pragma once

#include <cmath>
#include <limits>

namespace motion {

inline constexpr double kProximityScale = 50.0;
inline constexpr double kProximityCeiling = 1023.0;
inline constexpr double kAmbientScale = 1024.0;
inline constexpr int kSensorCount = 8;

// Inline: eight of each a step.
inline int ProximityReading(double distance) {
  double p = kProximityScale / (distance * distance) - kProximityScale;
  if (p > kProximityCeiling || std::isnan(p)) {
    p = kProximityCeiling;
  } else if (p < 0.0) {
    p = 0.0;
  }
  return static_cast<int>(p);
}

inline int AmbientReading(double light) {
  const double a = light * kAmbientScale;
  // The reading is not clamped to a sensor range, only kept inside an int:
  // converting a value outside it would be undefined.
  if (std::isnan(a)) return 0;
  if (a >= 2147483648.0) return std::numeric_limits<int>::max();
  if (a <= -2147483649.0) return std::numeric_limits<int>::min();
  return static_cast<int>(a);
}

}  // namespace motion
