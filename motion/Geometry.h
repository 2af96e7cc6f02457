// 3 x 3 rotation matrices and their products, each element summed in index
// order from 0.0 so that results are the same bit for bit on every machine.
#pragma once

#include <array>

namespace motion {

using Matrix3 = std::array<std::array<double, 3>, 3>;  // row-major
using Vector3 = std::array<double, 3>;

inline constexpr double kDegreesToRadians = 0.017453292519943295;
inline constexpr double kRadiansToDegrees = 57.29577951308232;

// out = a x b; out may be a or b.
void MultiplyMatrices(const Matrix3& a, const Matrix3& b, Matrix3& out);

// out = m x v; out may be v.
void TransformVector(const Matrix3& m, const Vector3& v, Vector3& out);

// Rotations by an angle in radians about the x, y and z axes.
Matrix3 RotationX(double radians);
Matrix3 RotationY(double radians);
Matrix3 RotationZ(double radians);

// Body-to-world rotation for angles in degrees: (Ry x Rx) x Rz.
Matrix3 BodyToWorld(double angleX, double angleY, double angleZ);

}  // namespace motion
