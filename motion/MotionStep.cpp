/*
 * Turns two wheel speeds into a pose change: LocalStep finds the move in the body frame, then a
 * short form for upright bodies or the full matrix for tilted ones rotates it into the world.
 * MoveRobot feeds it integer speeds.
 */
#include "MotionStep.h"

#include <bit>
#include <cmath>
#include <cstdint>

#include "SinCos.h"

namespace motion {

CLocalMotion LocalStep(double sl, double sr, CTickFactor tick) {
  CLocalMotion m{{0.0, 0.0, 0.0}, 0.0};
  // Unordered operands count as equal, as in the robot's original arithmetic.
  if (sl == sr || std::isunordered(sl, sr)) {
    m.Displacement[2] = (tick.Factor * sl) * tick.Seconds;
    return m;
  }
  const double diff = sr - sl;
  // Speeds 1 and 3 give a radius of one wheel base, 0 and 3 half of one, and opposite speeds 0, a
  // turn on the spot.
  const double radius = ((sr + sl) / (diff + diff)) * kWheelBase;
  const double theta = ((diff * tick.Factor) * tick.Seconds) / kWheelBase;
  m.Displacement[0] = (1.0 - std::cos(theta)) * radius;
  m.Displacement[2] = std::sin(theta) * radius;
  m.TurnY = theta * kRadiansToDegrees;
  return m;
}

namespace detail {

PoseChange TiltedMove(const CLocalMotion& local, CBodyAngles angles) {
  const Matrix3 toWorld = BodyToWorld(angles.X, angles.Y, angles.Z);
  Vector3 move;
  TransformVector(toWorld, local.Displacement, move);
  return {move[0], move[1], move[2], 0.0, local.TurnY, 0.0};
}

}  // namespace detail

PoseChange MoveBody(double sl, double sr, CTickFactor tick, CBodyAngles angles) {
  const CLocalMotion local = LocalStep(sl, sr, tick);
  if (!detail::Upright(local, angles)) return detail::TiltedMove(local, angles);
  const double radians = angles.Y * kDegreesToRadians;
  return detail::UprightMove(local, std::cos(radians), std::sin(radians));
}

// The heading is kept in degrees because MoveInto compares it with angles.Y.
void CMoveBodyCache::Turn(double heading) {
  const double radians = heading * kDegreesToRadians;
  SinCosInto(radians, Sin, Cos);
  Heading = heading;
  HasHeading = true;
}

double NormaliseSpeed(int speed, int maxSpeed) {
  return (static_cast<double>(speed) * kSpeedHalving) / static_cast<double>(maxSpeed);
}

PoseChange MoveRobot(int left, int right, int maxLeft, int maxRight, double dt,
                     CBodyAngles angles) {
  // NormaliseSpeed does not check its divisor, so zero is caught here.
  if (maxLeft == 0 || maxRight == 0) return {0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
  return MoveBody(NormaliseSpeed(left, maxLeft), NormaliseSpeed(right, maxRight),
                  {kSpeedHalving, dt}, angles);
}

}  // namespace motion
