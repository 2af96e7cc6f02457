#include "SensorModel.h"

#include <cmath>
#include <limits>

namespace motion {

int ProximityReading(double distance) {
  double p = kProximityScale / (distance * distance) - kProximityScale;
  if (p > kProximityCeiling || std::isnan(p)) {
    p = kProximityCeiling;
  } else if (p < 0.0) {
    p = 0.0;
  }
  return static_cast<int>(p);
}

int AmbientReading(double light) {
  const double a = light * kAmbientScale;
  // The reading is not clamped to a sensor range, only kept inside an int:
  // converting a value outside it would be undefined.
  if (std::isnan(a)) return 0;
  if (a >= 2147483648.0) return std::numeric_limits<int>::max();
  if (a <= -2147483649.0) return std::numeric_limits<int>::min();
  return static_cast<int>(a);
}

}  // namespace motion
