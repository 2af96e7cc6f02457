#include "MotionStep.h"

#include <bit>
#include <cmath>
#include <cstdint>

namespace motion {

CLocalMotion LocalStep(double sl, double sr, CTickFactor tick) {
  CLocalMotion m{{0.0, 0.0, 0.0}, 0.0};
  // Unordered operands count as equal, as in the robot's original arithmetic.
  if (sl == sr || std::isunordered(sl, sr)) {
    m.Displacement[2] = (tick.Factor * sl) * tick.Seconds;
    return m;
  }
  const double diff = sr - sl;
  const double radius = ((sr + sl) / (diff + diff)) * kWheelBase;
  const double theta = ((diff * tick.Factor) * tick.Seconds) / kWheelBase;
  m.Displacement[0] = (1.0 - std::cos(theta)) * radius;
  m.Displacement[2] = std::sin(theta) * radius;
  m.TurnY = theta * kRadiansToDegrees;
  return m;
}

namespace {

// Whether the upright form below gives the matrix form's bits.
bool Upright(const CLocalMotion& local, CBodyAngles angles) {
  const Vector3& v = local.Displacement;
  return angles.X == 0.0 && angles.Z == 0.0 && std::isfinite(angles.Y) && std::isfinite(v[0]) &&
         std::isfinite(v[2]);
}

// An upright body, the usual case: with zero x and z angles, (Ry Rx) Rz
// holds Ry's entries where they are not zero and +0.0 where they are (each
// product with a zero entry of Rx or Rz is a signed zero, and adding one to
// a sum that started at +0.0 changes at most that zero's sign). With the
// move's y component +0.0 and finite x and z, the product with the move
// then comes down, bit for bit, to these sums; c and s are the cosine and
// sine of the y angle in radians.
PoseChange UprightMove(const CLocalMotion& local, double c, double s) {
  const Vector3& v = local.Displacement;
  return {(0.0 + c * v[0]) + (0.0 + s) * v[2],
          0.0,
          (0.0 + -s * v[0]) + c * v[2],
          0.0,
          local.TurnY,
          0.0};
}

PoseChange TiltedMove(const CLocalMotion& local, CBodyAngles angles) {
  const Matrix3 toWorld = BodyToWorld(angles.X, angles.Y, angles.Z);
  Vector3 move;
  TransformVector(toWorld, local.Displacement, move);
  return {move[0], move[1], move[2], 0.0, local.TurnY, 0.0};
}

bool SameBits(double a, double b) {
  return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

}  // namespace

PoseChange MoveBody(double sl, double sr, CTickFactor tick, CBodyAngles angles) {
  const CLocalMotion local = LocalStep(sl, sr, tick);
  if (!Upright(local, angles)) return TiltedMove(local, angles);
  const double radians = angles.Y * kDegreesToRadians;
  return UprightMove(local, std::cos(radians), std::sin(radians));
}

PoseChange CMoveBodyCache::Move(double sl, double sr, CTickFactor tick, CBodyAngles angles) {
  if (!HasLocal || !SameBits(sl, Left) || !SameBits(sr, Right) ||
      !SameBits(tick.Factor, Tick.Factor) || !SameBits(tick.Seconds, Tick.Seconds)) {
    Local = LocalStep(sl, sr, tick);
    Left = sl, Right = sr, Tick = tick;
    HasLocal = true;
  }
  if (!Upright(Local, angles)) return TiltedMove(Local, angles);
  if (!HasHeading || !SameBits(angles.Y, Heading)) {
    const double radians = angles.Y * kDegreesToRadians;
    Cos = std::cos(radians);
    Sin = std::sin(radians);
    Heading = angles.Y;
    HasHeading = true;
  }
  return UprightMove(Local, Cos, Sin);
}

double NormaliseSpeed(int speed, int maxSpeed) {
  return (static_cast<double>(speed) * kSpeedHalving) / static_cast<double>(maxSpeed);
}

PoseChange MoveRobot(int left, int right, int maxLeft, int maxRight, double dt,
                     CBodyAngles angles) {
  if (maxLeft == 0 || maxRight == 0) return {0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
  return MoveBody(NormaliseSpeed(left, maxLeft), NormaliseSpeed(right, maxRight),
                  {kSpeedHalving, dt}, angles);
}

}  // namespace motion
