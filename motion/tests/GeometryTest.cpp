#include <gtest/gtest.h>

#include <cmath>

#include "Geometry.h"

using motion::Matrix3;
using motion::Vector3;

namespace {

const Matrix3 kIdentity = {{{1.0, 0.0, 0.0}, {0.0, 1.0, 0.0}, {0.0, 0.0, 1.0}}};

Vector3 Apply(const Matrix3& m, const Vector3& v) {
  Vector3 out;
  motion::TransformVector(m, v, out);
  return out;
}

}  // namespace

TEST(MotionGeometry, ProductsSumInIndexOrderFromZero) {
  // 1e16 + 1 rounds back to 1e16, so only the index order gives exactly 0 here;
  // summing the outer terms first would give 1.
  const Matrix3 a = {{{1e16, 1.0, -1e16}, {0.0, 0.0, 0.0}, {0.0, 0.0, 0.0}}};
  const Matrix3 ones = {{{1.0, 1.0, 1.0}, {1.0, 1.0, 1.0}, {1.0, 1.0, 1.0}}};
  Matrix3 product;
  motion::MultiplyMatrices(a, ones, product);
  for (int j = 0; j < 3; ++j) EXPECT_EQ(product[0][j], 0.0);
  EXPECT_EQ(Apply(a, {1.0, 1.0, 1.0})[0], 0.0);

  // A sum that starts from 0.0 turns a -0.0 product into +0.0.
  const Matrix3 negZero = {{{-0.0, 0.0, 0.0}, {0.0, 0.0, 0.0}, {0.0, 0.0, 0.0}}};
  EXPECT_FALSE(std::signbit(Apply(negZero, {1.0, 0.0, 0.0})[0]));
}

TEST(MotionGeometry, OutputMayAliasAnInput) {
  const Matrix3 rz = motion::RotationZ(0.3);
  const Matrix3 ry = motion::RotationY(-1.1);
  Matrix3 expected;
  motion::MultiplyMatrices(ry, rz, expected);
  Matrix3 inPlace = ry;
  motion::MultiplyMatrices(inPlace, rz, inPlace);
  EXPECT_EQ(inPlace, expected);

  Vector3 v = {1.0, 2.0, 3.0};
  const Vector3 want = Apply(ry, v);
  motion::TransformVector(ry, v, v);
  EXPECT_EQ(v, want);
}

TEST(MotionGeometry, RotationsAreRightHandedAboutTheirAxes) {
  struct Case {
    const char* name;
    Matrix3 m;
    Vector3 in, out;
  };
  const double q = M_PI / 2;
  const Case cases[] = {
      {"y turns forward (+z) to +x", motion::RotationY(q), {0, 0, 1}, {1, 0, 0}},
      {"x turns forward (+z) to -y", motion::RotationX(q), {0, 0, 1}, {0, -1, 0}},
      {"z turns left (+x) to +y", motion::RotationZ(q), {1, 0, 0}, {0, 1, 0}},
      {"y keeps up", motion::RotationY(1.234), {0, 1, 0}, {0, 1, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Vector3 got = Apply(c.m, c.in);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(got[i], c.out[i], 1e-15);
  }
}

TEST(MotionGeometry, BodyToWorldIsRyRxRzAppliedRightToLeft) {
  // All zero: the identity, exactly.
  EXPECT_EQ(motion::BodyToWorld(0.0, 0.0, 0.0), kIdentity);

  // Built by hand in the fixed order, the result is the same bit for bit.
  const double ax = 12.5, ay = -73.0, az = 200.25;
  Matrix3 ryRx, expected;
  motion::MultiplyMatrices(motion::RotationY(ay * motion::kDegreesToRadians),
                           motion::RotationX(ax * motion::kDegreesToRadians), ryRx);
  motion::MultiplyMatrices(ryRx, motion::RotationZ(az * motion::kDegreesToRadians), expected);
  EXPECT_EQ(motion::BodyToWorld(ax, ay, az), expected);

  // Rz acts first: a roll of 90 then a heading of 90 takes the left side (+x) up,
  // where the reverse order would take it to -z.
  const Vector3 left = Apply(motion::BodyToWorld(0.0, 90.0, 90.0), {1.0, 0.0, 0.0});
  EXPECT_NEAR(left[0], 0.0, 1e-15);
  EXPECT_NEAR(left[1], 1.0, 1e-15);
  EXPECT_NEAR(left[2], 0.0, 1e-15);
}
