#include <gtest/gtest.h>

#include <climits>

#include "PositionRule.h"

TEST(UmbraPositionRule, FullSpeedOnTheWheelWithFurtherToGo) {
  struct Case {
    std::int32_t targetLeft, targetRight, counterLeft, counterRight, maxLeft, maxRight;
    std::int32_t left, right;
  };
  const Case cases[] = {
      {100, 50, 0, 0, 60, 60, 60, 30},
      {-30, 90, 0, 0, 60, 60, -20, 60},
      {7, -7, 0, 0, 60, 60, 60, -60},  // a tie goes to the right wheel
      {1, -7, 0, 0, 60, 60, 8, -60},   // 60 x 1 / -7 = -8.57 truncated
      {0, 0, 0, 0, 60, 60, 0, 0},
      {5, 6, 5, 6, 60, 60, 0, 0},  // at the targets
      {-100, -50, 0, 0, 60, 60, -60, -30},
      {105, 56, 5, 6, 60, 70, 60, 30},  // distances from the counters
      {0, 10, 0, 0, 60, 70, 0, 70},
      {10, 0, 0, 0, 60, 70, 60, 0},
      // Distances beyond 2^31 / MaxSpeed no longer overflow.
      {INT_MAX, INT_MAX / 2, 0, 0, 127, 127, 127, 63},
      {INT_MAX, INT_MIN, INT_MIN, INT_MAX, 127, 127, 127, -127},
      {INT_MIN, INT_MAX, INT_MAX, INT_MIN, INT_MAX, INT_MAX, -INT_MAX, INT_MAX},
      // A negated maximum of -2^31 is held at the largest speed.
      {-10, 0, 0, 0, INT_MIN, 60, INT_MAX, 0},
      {10, 0, 0, 0, INT_MIN, 60, INT_MIN, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "targets " << c.targetLeft << ", " << c.targetRight
                                    << " counters " << c.counterLeft << ", " << c.counterRight);
    CRegisterBlock r;
    r.PositionTarget[0] = c.targetLeft;
    r.PositionTarget[1] = c.targetRight;
    r.PositionCounter[0] = c.counterLeft;
    r.PositionCounter[1] = c.counterRight;
    r.MaxSpeed[0] = c.maxLeft;
    r.MaxSpeed[1] = c.maxRight;
    const CWheelSpeeds s = PositionSpeeds(r);
    EXPECT_EQ(s.Left, c.left);
    EXPECT_EQ(s.Right, c.right);
  }
}
