/*
 * Turns a wanted change of pose into the two whole wheel speeds that produce it in a given time,
 * and wheel counts back into a change of pose through MoveBody. SpeedsForMove turns the move into
 * the body's frame, finds the mean and difference of the speeds, and lets WholeSpeed round and
 * limit each wheel, marking Rounded and Cut in the result.
 */
#include "InverseStep.h"

#include <cmath>

namespace motion {

namespace {

int WholeSpeed(double speed, int maxSpeed, CWheelSpeeds& out) {
  const double whole = std::nearbyint(speed);
  // A rounding error of the inverse is no rounding.
  if (std::fabs(speed - whole) > 1e-6) out.Rounded = true;
  if (whole > maxSpeed || whole < -maxSpeed) {
    out.Cut = true;
    return whole > 0 ? maxSpeed : -maxSpeed;
  }
  return static_cast<int>(whole);
}

}  // namespace

CWheelSpeeds SpeedsForMove(const PoseChange& change, CBodyAngles angles, double seconds,
                           int maxSpeed) {
  CWheelSpeeds out;
  const double radians = angles.Y * kDegreesToRadians;
  const double c = std::cos(radians), s = std::sin(radians);
  const double vx = c * change[0] - s * change[2];
  const double vz = s * change[0] + c * change[2];
  const double theta = change[4] * kDegreesToRadians;
  const double ft = kSpeedHalving * seconds;
  if (!std::isfinite(vx) || !std::isfinite(vz) || !std::isfinite(theta) || !(ft > 0.0)) return out;
  double mean = vz / ft;
  const double diff = theta * kWheelBase / ft;
  // On an arc, vz is the path length times sin(theta)/theta and vx the length times (1 -
  // cos(theta))/theta. Dividing by the larger of the two avoids 0/0: at 180 degrees the sine is
  // near 0, the versine 2.
  if (theta != 0.0) {
    const double sine = std::sin(theta), versine = 1.0 - std::cos(theta);
    mean = std::fabs(sine) >= std::fabs(versine) ? vz * theta / (sine * ft)
                                                 : vx * theta / (versine * ft);
  }
  const double scale = 2.0 * maxSpeed;
  out.Left = WholeSpeed((mean - 0.5 * diff) * scale, maxSpeed, out);
  out.Right = WholeSpeed((mean + 0.5 * diff) * scale, maxSpeed, out);
  return out;
}

PoseChange MoveForCounts(std::int64_t leftCounts, std::int64_t rightCounts, int maxSpeed,
                         CBodyAngles angles) {
  if (maxSpeed == 0) return {0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
  const double left = (static_cast<double>(leftCounts) * 0.01 * kSpeedHalving) / maxSpeed;
  const double right = (static_cast<double>(rightCounts) * 0.01 * kSpeedHalving) / maxSpeed;
  return MoveBody(left, right, {kSpeedHalving, 1.0}, angles);
}

}  // namespace motion
