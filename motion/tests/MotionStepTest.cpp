/*
 * Checks the step that turns two wheel speeds into a pose change: a local move and a turn about y,
 * with the move then rotated into the world by the body angles. MoveRobot starts from integer
 * speeds and maxima, MoveBody from speeds already scaled, and CMoveBodyCache must agree with
 * MoveBody. Expected poses come from Arc and Straight on level ground and from MatrixMove where
 * the body may be turned or tilted. Most comparisons are exact, so regrouping an expected
 * expression can change its last bit and fail a test.
 */
#include <gtest/gtest.h>

#include <bit>
#include <climits>
#include <cmath>
#include <cstdint>
#include <limits>

#include "MotionStep.h"

using motion::CBodyAngles;
using motion::PoseChange;

namespace {

constexpr double b = motion::kWheelBase;
constexpr CBodyAngles kLevel{0.0, 0.0, 0.0};

// The arc of a differential drive written out with angles 0: x, y, z, turns.
PoseChange Arc(double radius, double theta) {
  // A negative radius with a negative theta is a right turn: x comes out negative, while z, a
  // product of two negatives, stays forward. With theta 0.25 / b, about 0.549 radians, the turn is
  // about 31.5 degrees.
  return {(1.0 - std::cos(theta)) * radius, 0.0, std::sin(theta) * radius, 0.0,
          theta * 57.29577951308232,        0.0};
}

PoseChange Straight(double forward) { return {0.0, 0.0, forward, 0.0, 0.0, 0.0}; }

// Equality has no tolerance, but 0.0 still equals -0.0 and a NaN fails even against a NaN. EXPECT
// rather than ASSERT lets one run report every value that differs.
void ExpectPose(const PoseChange& got, const PoseChange& want) {
  const char* names[] = {"move x", "move y", "move z", "turn x", "turn y", "turn z"};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(got[i], want[i]) << names[i];
}

}  // namespace

// The other tests build their expected values from kWheelBase itself, so a changed wheel base
// would pass them; only these literals hold it. 0.45500001311302185 is 0.455f widened to double.
TEST(MotionStep, ConstantsAreTheRobotsOwn) {
  EXPECT_EQ(motion::kWheelBase, 0.45500001311302185);
  EXPECT_EQ(motion::kDegreesToRadians, 0.017453292519943295);
  EXPECT_EQ(motion::kRadiansToDegrees, 57.29577951308232);
}

TEST(MotionStep, KheperaStepOnLevelGround) {
  struct Case {
    const char* name;
    int left, right, maxLeft, maxRight;
    double dt;
    PoseChange want;
  };
  // A wheel's speed is speed * 0.5 / maximum, and a straight move is 0.5 * dt * speed: 60 of 60
  // for a second gives 0.25. Otherwise the radius is (sr + sl) / ((sr - sl) * 2) * b and the angle
  // (sr - sl) * dt * 0.5 / b. With 30 of 60 and 30 of 120 the speeds are 0.25 and 0.125, so the
  // radius is -1.5 b and the body turns right.
  const Case cases[] = {
      {"full speed for a second", 60, 60, 60, 60, 1.0, Straight(0.25)},
      {"50 of 60 for 10 ms", 50, 50, 60, 60, 0.01, Straight(0.5 * 0.01 * (50 * 0.5 / 60))},
      {"backwards", -30, -30, 60, 60, 1.0, Straight(-0.125)},
      {"right wheel only: circle about the left wheel", 0, 60, 60, 60, 1.0, Arc(b / 2, 0.25 / b)},
      {"left wheel only: turns right", 60, 0, 60, 60, 1.0, Arc(-b / 2, -0.25 / b)},
      {"spin to the left on the spot", -60, 60, 60, 60, 1.0, Arc(0.0, 0.5 / b)},
      {"spin to the right on the spot", 60, -60, 60, 60, 1.0, Arc(0.0, -0.5 / b)},
      {"gentle curve right", 50, 35, 60, 60, 0.01,
       Arc(((35 * 0.5 / 60 + 50 * 0.5 / 60) / ((35 * 0.5 / 60 - 50 * 0.5 / 60) * 2)) * b,
           (((35 * 0.5 / 60 - 50 * 0.5 / 60) * 0.01) * 0.5) / b)},
      {"equal speeds under unequal maxima arc", 30, 30, 60, 120, 1.0,
       Arc(((0.125 + 0.25) / (-0.25)) * b, ((-0.125 * 1.0) * 0.5) / b)},
      {"no time passes", 60, -49, 60, 60, 0.0,
       Arc(((0.5 - 49 * 0.5 / 60) / ((-49 * 0.5 / 60 - 0.5) * 2)) * b, 0.0)},
      {"standing still", 0, 0, 60, 60, 1.0, Straight(0.0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectPose(motion::MoveRobot(c.left, c.right, c.maxLeft, c.maxRight, c.dt, kLevel), c.want);
  }
}

TEST(MotionStep, SpinMovesNothingAndTurnsBothWaysAlike) {
  const PoseChange left = motion::MoveRobot(-60, 60, 60, 60, 1.0, kLevel);
  const PoseChange right = motion::MoveRobot(60, -60, 60, 60, 1.0, kLevel);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(left[i], 0.0);
    EXPECT_EQ(right[i], 0.0);
  }
  EXPECT_EQ(left[4], -right[4]);
  // 0.5 / b is about 1.0989 radians, or 62.96 degrees.
  EXPECT_NEAR(left[4], 63.0, 0.1);
}

TEST(MotionStep, HeadingOf90DegreesDrivesAlongWorldX) {
  const PoseChange p = motion::MoveRobot(60, 60, 60, 60, 1.0, {0.0, 90.0, 0.0});
  const double radians = 90.0 * motion::kDegreesToRadians;
  EXPECT_EQ(p[0], std::sin(radians) * 0.25);
  EXPECT_EQ(p[0], 0.25);
  EXPECT_EQ(p[1], 0.0);
  // cos of the rounded right angle is not exactly 0: a remainder of about 1.5e-17.
  EXPECT_EQ(p[2], std::cos(radians) * 0.25);
  EXPECT_GT(p[2], 0.0);
  EXPECT_LT(p[2], 1e-16);
  EXPECT_EQ(p[4], 0.0);
}

TEST(MotionStep, TurnIsInTheBodyFrameWhateverTheAngles) {
  const CBodyAngles tilted{10.0, -135.0, 5.0};
  const PoseChange level = motion::MoveRobot(0, 60, 60, 60, 0.5, kLevel);
  const PoseChange p = motion::MoveRobot(0, 60, 60, 60, 0.5, tilted);
  EXPECT_EQ(p[4], level[4]);
  EXPECT_EQ(p[3], 0.0);
  EXPECT_EQ(p[5], 0.0);
  // A rotation keeps the length of the move.
  const double lengthLevel = std::hypot(level[0], level[1], level[2]);
  EXPECT_NEAR(std::hypot(p[0], p[1], p[2]), lengthLevel, 1e-15);
  // And it is the body-to-world matrix applied to the local move.
  motion::Vector3 world;
  // The same step without MoveRobot: 0 and 60 of 60 become speeds 0.0 and 0.5, and the tick is the
  // factor 0.5 with dt 0.5.
  motion::TransformVector(motion::BodyToWorld(tilted.X, tilted.Y, tilted.Z),
                          motion::LocalStep(0.0, 0.5, {0.5, 0.5}).Displacement, world);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(p[i], world[i]);
}

TEST(MotionStep, LearningPluginsTickFactors) {
  // Genetic robot: factor 10 per second; its straight move is (10 x s) x dt.
  ExpectPose(motion::MoveBody(0.5, 0.5, {10.0, 0.1}, kLevel), Straight((10.0 * 0.5) * 0.1));
  ExpectPose(motion::MoveBody(0.3, 0.3, {10.0, 0.1}, kLevel), Straight((10.0 * 0.3) * 0.1));
  // The angle is the speed difference times factor times seconds over b: 1.0 * 10.0 * 0.1 / b,
  // about 126 degrees.
  ExpectPose(motion::MoveBody(0.0, 1.0, {10.0, 0.1}, kLevel), Arc(b / 2, ((1.0 * 10.0) * 0.1) / b));
  // Survival robot: a fixed factor, the seconds of one.
  const double k = static_cast<double>(0.01f) * 10.0;
  // 0.01f is slightly below 0.01 once widened, so k is not 0.1, and the exact comparisons below
  // would fail with 0.1.
  EXPECT_EQ(k, 0.09999999776482582);
  ExpectPose(motion::MoveBody(1.0, 1.0, {k, 1.0}, kLevel), Straight(k));
  ExpectPose(motion::MoveBody(0.0, 1.0, {k, 1.0}, kLevel), Arc(b / 2, k * 1.0 / b));
}

TEST(MotionStep, NotANumberSpeedIsTreatedAsStraight) {
  const double nan = std::nan("");
  const motion::CLocalMotion m = motion::LocalStep(nan, 0.5, {0.5, 1.0});
  EXPECT_EQ(m.TurnY, 0.0);
  EXPECT_EQ(m.Displacement[0], 0.0);
  // A NaN never compares equal, so the forward part needs isnan instead of EXPECT_EQ.
  EXPECT_TRUE(std::isnan(m.Displacement[2]));
}

TEST(MotionStep, MaximumOfZeroGivesNoMotion) {
  struct Case {
    int maxLeft, maxRight;
  };
  // One zero maximum must stop both wheels: with {0, 60}, dropping only the left wheel would leave
  // the right one at 50 * 0.5 / 60 and turn the body.
  const Case cases[] = {{0, 60}, {60, 0}, {0, 0}, {0, -60}, {INT_MIN, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.maxLeft << ", " << c.maxRight);
    ExpectPose(motion::MoveRobot(50, 50, c.maxLeft, c.maxRight, 1.0, {3.0, 4.0, 5.0}),
               Straight(0.0));
  }
}

TEST(MotionStep, NegativeMaximumIsTheDivisorLikeAnyOther) {
  struct Case {
    const char* name;
    int left, right, maxLeft, maxRight;
    PoseChange want;
  };
  const double b = motion::kWheelBase;
  const double theta = 0.25 / b;  // sl = 0, sr = 0.5 over one second
  // The sign of the maximum carries through the division: 60 / -60 drives backwards, and -60 / -60
  // forwards. INT_MIN over itself must still be 1, which rules out negating the maximum as an int,
  // since that overflows.
  const Case cases[] = {
      {"both negative: backwards", 60, 60, -60, -60, Straight(-0.25)},
      {"negative speed, negative maximum: forwards", -60, -60, -60, -60, Straight(0.25)},
      {"one negative maximum",
       0,
       -60,
       60,
       -60,
       {(1.0 - std::cos(theta)) * (b / 2), 0.0, std::sin(theta) * (b / 2), 0.0,
        theta * 57.29577951308232, 0.0}},
      {"least maximum", INT_MIN, INT_MIN, INT_MIN, INT_MIN, Straight(0.25)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectPose(motion::MoveRobot(c.left, c.right, c.maxLeft, c.maxRight, 1.0, kLevel), c.want);
  }
}

TEST(MotionStep, ExtremeFiniteInputsGiveFiniteOutputs) {
  struct Case {
    const char* name;
    int left, right, maxLeft, maxRight;
    double dt;
    CBodyAngles angles;
  };
  // The longest ticks are INT_MAX and INT_MIN milliseconds expressed in seconds. The nearly equal
  // speeds stress the division by sr - sl: one apart at INT_MAX gives a radius of about -2^31
  // wheel bases, which must stay finite.
  const Case cases[] = {
      {"extreme speeds, maximum 1", INT_MIN, INT_MAX, 1, 1, 2147483.647, {0, 0, 0}},
      {"extreme speeds, one apart", INT_MAX, INT_MAX - 1, INT_MAX, INT_MAX, 1.0, {0, 0, 0}},
      {"least difference", 1, 1, INT_MAX, INT_MAX - 1, -2147483.648, {1e308, -1e308, 1e308}},
      {"huge angles", 50, -49, 60, 60, 0.01, {1.7e308, 1.7e308, -1.7e308}},
      {"negative tick", -49, 50, 60, 60, -2147483.648, {45, 45, 45}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const PoseChange p = motion::MoveRobot(c.left, c.right, c.maxLeft, c.maxRight, c.dt, c.angles);
    for (double v : p) EXPECT_TRUE(std::isfinite(v)) << v;
  }
}

// The full form: the local move rotated by (Ry Rx) Rz, whatever the angles.
PoseChange MatrixMove(double sl, double sr, motion::CTickFactor tick, CBodyAngles angles) {
  // This reference takes no shortcut for an upright body. It relies on LocalStep for the arc,
  // which the tests against Arc and Straight cover.
  const motion::Matrix3 m = motion::BodyToWorld(angles.X, angles.Y, angles.Z);
  const motion::CLocalMotion local = motion::LocalStep(sl, sr, tick);
  motion::Vector3 move;
  motion::TransformVector(m, local.Displacement, move);
  return {move[0], move[1], move[2], 0.0, local.TurnY, 0.0};
}

TEST(MotionStep, UprightBodyMovesBitForBitAsTheMatrixForm) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double headings[] = {0.0,    -0.0,    90.0,    -90.0, 180.0, -180.0, 360.0, 45.0,
                             1e-300, -1e-300, 123.456, 1e6,   -7e15, 1e300,  inf,   nan};
  // Both zeros count as upright yet can give results of different sign, and 1e-300 is a tilt too
  // small to change a cosine but still not zero.
  const double tilts[] = {0.0, -0.0, 1e-300, 3.0};
  // Pairs of these cover equal speeds, a subnormal (1e-310), overflow and NaN.
  const double speeds[] = {0.0, -0.0, 0.25, -0.25, 0.5, 1e-310, 1e300, -1e300, inf, nan};
  const motion::CTickFactor ticks[] = {{0.5, 0.01}, {10.0, 0.01}, {0.09999999776482582, 1.0}};
  std::uint32_t seed = 3;
  // The unsigned product wraps by definition, and the fixed seed repeats the sequence on every
  // run. The shift leaves 24 bits, so dividing by 2^24 gives [0, 1), stretched to [-1, 1).
  auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return (static_cast<double>(seed >> 8) / 16777216.0 - 0.5) * 2.0;
  };
  // The kept form sees every call in turn, so that it both reuses and
  // replaces what it kept.
  motion::CMoveBodyCache kept;
  // The cache is captured by reference so that what it keeps lasts from call to call. A failed
  // ASSERT leaves only this lambda, so the loops go on to the next input.
  auto check = [&kept](double sl, double sr, motion::CTickFactor tick, CBodyAngles a) {
    const PoseChange got = motion::MoveBody(sl, sr, tick, a);
    const PoseChange again = kept.Move(sl, sr, tick, a);
    const PoseChange want = MatrixMove(sl, sr, tick, a);
    for (int i = 0; i < 6; ++i) {
      // Comparing bits tells 0.0 from -0.0 and lets a NaN match an identical NaN, neither of which
      // == does.
      ASSERT_EQ(std::bit_cast<std::uint64_t>(got[i]), std::bit_cast<std::uint64_t>(want[i]))
          << "value " << i << " for speeds " << sl << ", " << sr << " at angles " << a.X << ", "
          << a.Y << ", " << a.Z;
      ASSERT_EQ(std::bit_cast<std::uint64_t>(again[i]), std::bit_cast<std::uint64_t>(want[i]))
          << "kept value " << i << " for speeds " << sl << ", " << sr << " at angles " << a.X
          << ", " << a.Y << ", " << a.Z;
    }
  };
  // 16 headings, 16 tilt pairs, 100 speed pairs and 3 ticks make 76800 checks. The tick varies
  // fastest, so the cache sees the same angles and speeds several times running with a new tick.
  for (double y : headings)
    for (double x : tilts)
      for (double z : tilts)
        for (double sl : speeds)
          for (double sr : speeds)
            for (const motion::CTickFactor& t : ticks) check(sl, sr, t, {x, y, z});
  for (int i = 0; i < 200000; ++i) {
    const double y = next() * 720.0;
    check(next(), next(), ticks[i % 3], {0.0, y, 0.0});
  }
  // Runs of the same speeds or the same heading, as when driving on, with
  // -0.0 after 0.0 and a tilt in between.
  double sl = 0.25, sr = 0.25, y = 0.0;
  for (int i = 0; i < 20000; ++i) {
    // The comma puts both assignments under the if. Every second draw copies the left speed to the
    // right, giving a straight run of five calls.
    if (i % 5 == 0) sl = next(), sr = i % 10 == 0 ? sl : next();
    if (i % 7 == 0) y = next() * 720.0;
    // This must follow the draws, or they would overwrite the zeros. At i = 97 the heading stays
    // zero until the draw at 98 and the left speed until the one at 100; multiplying instead of
    // assigning yields zeros of either sign.
    if (i % 97 == 0) y = -0.0 * y, sl = 0.0 * sl;
    check(sl, sr, ticks[(i / 11) % 3], {i % 89 == 0 ? 3.0 : 0.0, y, 0.0});
  }
}
