#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "InverseStep.h"
#include "MotionStep.h"

namespace {

struct SpeedCase {
  const char* name;
  int left, right;
  double seconds;
  double heading;
};

}  // namespace

// Speeds, the pose change their motion step gives, and the speeds that give
// that pose change: the same pair, neither rounded nor cut.
TEST(InverseStep, SpeedsToPoseChangeToSpeedsGivesThePairBack) {
  const SpeedCase cases[] = {
      {"standing", 0, 0, 0.1, 0.0},
      {"straight on", 50, 50, 0.1, 0.0},
      {"straight back", -30, -30, 0.1, 90.0},
      {"gentle left", 40, 50, 0.1, 30.0},
      {"gentle right", 50, 40, 0.1, -135.0},
      {"spin left", -60, 60, 0.1, 0.0},
      {"spin right", 60, -60, 0.1, 181.0},
      {"one wheel", 0, 37, 0.05, 12.5},
      {"slowest", 1, 0, 0.01, 270.0},
      {"long tick, half a turn", -60, 60, 1.2, 45.0},
      {"long tick, most of a turn", -60, 60, 2.3, -10.0},
      {"backwards arc", -20, -45, 0.25, 359.0},
      {"full speed", 60, 60, 0.104, 3.0},
  };
  for (const SpeedCase& c : cases) {
    SCOPED_TRACE(c.name);
    const motion::CBodyAngles angles{0.0, c.heading, 0.0};
    const motion::PoseChange change = motion::MoveRobot(c.left, c.right, 60, 60, c.seconds, angles);
    const motion::CWheelSpeeds back = motion::SpeedsForMove(change, angles, c.seconds, 60);
    EXPECT_EQ(back.Left, c.left);
    EXPECT_EQ(back.Right, c.right);
    EXPECT_FALSE(back.Rounded);
    EXPECT_FALSE(back.Cut);
  }
}

// Pose changes no whole speeds give: rounded to the nearest; beyond the
// maximum: cut to it.
TEST(InverseStep, SpeedsAreRoundedAndCutToTheProfile) {
  const motion::CBodyAngles upright{0.0, 0.0, 0.0};
  struct Case {
    const char* name;
    double left, right;  // normalised x 2 x max, as a plug-in may ask
    int expectLeft, expectRight;
    bool rounded, cut;
  } const cases[] = {
      {"a fraction rounds down", 20.3, 20.3, 20, 20, true, false},
      {"a fraction rounds up", 20.7, 33.6, 21, 34, true, false},
      {"too fast forward", 90.0, 90.0, 60, 60, false, true},
      {"too fast backward", -75.0, -61.0, -60, -60, false, true},
      {"one wheel cut, one rounded", 100.0, 12.4, 60, 12, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const motion::PoseChange change = motion::MoveBody(c.left * 0.5 / 60.0, c.right * 0.5 / 60.0,
                                                       {motion::kSpeedHalving, 0.1}, upright);
    const motion::CWheelSpeeds s = motion::SpeedsForMove(change, upright, 0.1, 60);
    EXPECT_EQ(s.Left, c.expectLeft);
    EXPECT_EQ(s.Right, c.expectRight);
    EXPECT_EQ(s.Rounded, c.rounded);
    EXPECT_EQ(s.Cut, c.cut);
  }
  // A change that is no number stands still.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const motion::CWheelSpeeds none =
      motion::SpeedsForMove({nan, 0.0, 1.0, 0.0, 0.0, 0.0}, upright, 0.1, 60);
  EXPECT_EQ(none.Left, 0);
  EXPECT_EQ(none.Right, 0);
}

// The counters a wheel at speed v advances in T seconds (v x T x 100) drive
// the same pose change as the motion step at v for T.
TEST(InverseStep, CountsDriveTheMotionStepsPoseChange) {
  const SpeedCase cases[] = {
      {"straight", 50, 50, 0.5, 20.0}, {"arc", 20, 45, 1.0, -90.0}, {"spin", -60, 60, 0.3, 0.0}};
  for (const SpeedCase& c : cases) {
    SCOPED_TRACE(c.name);
    const motion::CBodyAngles angles{0.0, c.heading, 0.0};
    const motion::PoseChange driven = motion::MoveRobot(c.left, c.right, 60, 60, c.seconds, angles);
    const motion::PoseChange counted =
        motion::MoveForCounts(std::llround(c.left * c.seconds * 100),
                              std::llround(c.right * c.seconds * 100), 60, angles);
    for (int k = 0; k < 6; ++k) EXPECT_NEAR(counted[k], driven[k], 1e-12) << k;
  }
}
