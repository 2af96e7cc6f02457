#include "MotionStep.h"

#include <cmath>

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

PoseChange MoveBody(double sl, double sr, CTickFactor tick, CBodyAngles angles) {
  const CLocalMotion local = LocalStep(sl, sr, tick);
  const Vector3& v = local.Displacement;
  if (angles.X == 0.0 && angles.Z == 0.0 && std::isfinite(angles.Y) && std::isfinite(v[0]) &&
      std::isfinite(v[2])) {
    // An upright body, the usual case: with zero x and z angles, (Ry Rx) Rz
    // holds Ry's entries where they are not zero and +0.0 where they are
    // (each product with a zero entry of Rx or Rz is a signed zero, and
    // adding one to a sum that started at +0.0 changes at most that zero's
    // sign). With the move's y component +0.0 and finite x and z, the
    // product with the move then comes down, bit for bit, to these sums.
    const double radians = angles.Y * kDegreesToRadians;
    const double c = std::cos(radians);
    const double s = std::sin(radians);
    return {(0.0 + c * v[0]) + (0.0 + s) * v[2],
            0.0,
            (0.0 + -s * v[0]) + c * v[2],
            0.0,
            local.TurnY,
            0.0};
  }
  const Matrix3 toWorld = BodyToWorld(angles.X, angles.Y, angles.Z);
  Vector3 move;
  TransformVector(toWorld, v, move);
  return {move[0], move[1], move[2], 0.0, local.TurnY, 0.0};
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
