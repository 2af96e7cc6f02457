// The cosine and sine of an angle written straight into place. With glibc
// this is the one sincos call the compiler makes of std::cos and std::sin;
// copied out of its results, they would be read two at a time from its two
// separate stores, a stalled load on a hot path.
#pragma once

#include <cmath>

inline void SinCosInto(double radians, double& sin, double& cos) {
#if defined(__GLIBC__)
  ::sincos(radians, &sin, &cos);
#else
  cos = std::cos(radians);
  sin = std::sin(radians);
#endif
}
