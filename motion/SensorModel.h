// The Khepera's infrared sensor model: a host distance becomes a proximity
// reading, a host light level an ambient reading.
//   proximity = trunc(clamp(50 / d^2 - 50, 0, 1023)), not-a-number reads 1023
//   ambient   = trunc(light x 1024), saturated to the 32-bit range, not-a-number reads 0
#pragma once

namespace motion {

inline constexpr double kProximityScale = 50.0;
inline constexpr double kProximityCeiling = 1023.0;
inline constexpr double kAmbientScale = 1024.0;
inline constexpr int kSensorCount = 8;

int ProximityReading(double distance);
int AmbientReading(double light);

}  // namespace motion
