/*
 * Builds axis rotations and combines them into the body-to-world matrix that the motion step
 * applies to a move. Products are gathered in a local and assigned last, so an output may also be
 * an input.
 */
#include "Geometry.h"

#include <cmath>

namespace motion {

void MultiplyMatrices(const Matrix3& a, const Matrix3& b, Matrix3& out) {
  Matrix3 r;
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      // Starting at +0.0 turns a first product of -0.0 into +0.0, which UprightMove's shortcut
      // relies on.
      double sum = 0.0;
      for (int k = 0; k < 3; ++k) sum = sum + a[i][k] * b[k][j];
      r[i][j] = sum;
    }
  }
  out = r;
}

void TransformVector(const Matrix3& m, const Vector3& v, Vector3& out) {
  Vector3 r;
  for (int i = 0; i < 3; ++i) {
    double sum = 0.0;
    for (int k = 0; k < 3; ++k) sum = sum + m[i][k] * v[k];
    r[i] = sum;
  }
  out = r;
}

Matrix3 RotationX(double radians) {
  const double c = std::cos(radians);
  const double s = std::sin(radians);
  return {{{1.0, 0.0, 0.0}, {0.0, c, -s}, {0.0, s, c}}};
}

Matrix3 RotationY(double radians) {
  const double c = std::cos(radians);
  const double s = std::sin(radians);
  return {{{c, 0.0, s}, {0.0, 1.0, 0.0}, {-s, 0.0, c}}};
}

Matrix3 RotationZ(double radians) {
  const double c = std::cos(radians);
  const double s = std::sin(radians);
  return {{{c, -s, 0.0}, {s, c, 0.0}, {0.0, 0.0, 1.0}}};
}

// Applied to a vector, the z turn acts first, then x, then y; another order or grouping changes
// the result or its last bits.
Matrix3 BodyToWorld(double angleX, double angleY, double angleZ) {
  const Matrix3 ry = RotationY(angleY * kDegreesToRadians);
  const Matrix3 rx = RotationX(angleX * kDegreesToRadians);
  const Matrix3 rz = RotationZ(angleZ * kDegreesToRadians);
  Matrix3 m;
  MultiplyMatrices(ry, rx, m);
  MultiplyMatrices(m, rz, m);
  return m;
}

}  // namespace motion
