/*
 * Checks the two sensor conversions against tables of inputs and exact integer readings. The
 * proximity cases cover the curve, both clamps and inputs whose square leaves the range of a
 * double; the ambient cases cover truncation and saturation.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "SensorModel.h"

TEST(MotionSensorModel, ProximityFollowsTheInverseSquareClampedTo1023) {
  struct Case {
    double distance;
    int reading;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // 0.25 gives 50 / 0.0625 - 50 = 750. The upper clamp starts between 0.2158, where the formula
  // gives 1023.66, and 0.216, where it gives 1021.67. Squaring drops the sign, so -0.5 reads like
  // 0.5; 1e-200 squares to 0 and reads as touching, and 1e200 squares to infinity and reads 0.
  const Case cases[] = {
      {0.0, 1023},    {0.2, 1023},  {0.25, 750}, {0.3, 505},     {0.5, 150},
      {0.7, 52},      {0.9, 11},    {0.99, 1},   {1.0, 0},       {1000000.0, 0},
      {-0.5, 150},    {-0.0, 1023}, {nan, 1023}, {inf, 0},       {-inf, 0},
      {1e-200, 1023}, {1e200, 0},   {2.0, 0},    {0.2158, 1023}, {0.216, 1021},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.distance);
    EXPECT_EQ(motion::ProximityReading(c.distance), c.reading);
  }
}

TEST(MotionSensorModel, ProximityTruncatesTowardZero) {
  // 50 / 0.49 - 50 = 158.3...: the reading drops the fraction.
  EXPECT_EQ(motion::ProximityReading(0.49), static_cast<int>(50.0 / (0.49 * 0.49) - 50.0));
  EXPECT_EQ(motion::ProximityReading(0.49), 158);
}

TEST(MotionSensorModel, AmbientScalesBy1024AndTruncatesTowardZero) {
  struct Case {
    double light;
    int reading;
  };
  const int maxInt = std::numeric_limits<int>::max();
  const int minInt = std::numeric_limits<int>::min();
  // 2097151.999 * 1024 is about 2147483646.98, still below the saturation limit, so it is
  // truncated like any ordinary value.
  const Case cases[] = {
      {0.5, 512},
      {1.5, 1536},
      {-0.5, -512},
      {0.0, 0},
      {0.0009, 0},   // 0.92: truncated to 0
      {-0.0009, 0},  // -0.92: truncated to 0, not -1
      {0.001, 1},    // 1.024
      {-0.001, -1},
      {1.0, 1024},
      // Beyond the 32-bit range the reading saturates instead of overflowing.
      {2097151.999, 2147483646},
      {1e300, maxInt},
      {-1e300, minInt},
      {std::numeric_limits<double>::infinity(), maxInt},
      {-std::numeric_limits<double>::infinity(), minInt},
      {std::numeric_limits<double>::quiet_NaN(), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.light);
    EXPECT_EQ(motion::AmbientReading(c.light), c.reading);
  }
}
