// The motion step of a two-wheeled robot: the wheel speeds of one tick become
// the change of the body's pose in world coordinates. Every plug-in calls the
// same geometry with its own wheel speeds and its own tick factor.
#pragma once

#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "Geometry.h"

namespace motion {

// Distance between the wheels in world units: 0.455 in single precision.
inline constexpr double kWheelBase = static_cast<double>(0.455f);
// A Khepera speed is halved when normalised, and so is the tick factor.
inline constexpr double kSpeedHalving = 0.5;

// Six pose-change values in the order of GetMoveX ... GetTurnZ: move x, y, z
// in world units, turn x, y, z in degrees.
using PoseChange = std::array<double, 6>;

// Body angles in degrees, as the host's BodyRecord holds them (rotX, rotY, rotZ).
struct CBodyAngles {
  double X;
  double Y;
  double Z;
};

// How far a wheel at speed s goes in this tick: (Factor x s) x Seconds.
//   DLL_Umbra:   {0.5, ms x 0.001}   (speeds normalised by NormaliseSpeed)
//   genetic:     {10.0, ms x 0.001}
//   survival:    {0.09999999776482582, 1.0}
struct CTickFactor {
  double Factor;
  double Seconds;
};

// The move in the body frame (+x left, +y up, +z forward) and the turn about y.
struct CLocalMotion {
  Vector3 Displacement;
  double TurnY;  // degrees, positive when the right wheel is faster
};

// Straight move when sl and sr compare equal or either is not a number;
// otherwise an arc of radius ((sr + sl) / (diff + diff)) x b through the angle
// ((diff x Factor) x Seconds) / b radians, diff = sr - sl.
CLocalMotion LocalStep(double sl, double sr, CTickFactor tick);

// The full step: the local motion rotated into the world by the body angles.
// Turns x and z are always 0.0.
PoseChange MoveBody(double sl, double sr, CTickFactor tick, CBodyAngles angles);

// MoveBody with what it worked out last kept: the local step while the wheel
// speeds and the tick stay the same, the heading's cosine and sine while the
// heading does. The same functions of the same numbers, so the same bits; a
// robot driving straight on then works out no sine or cosine at all.
class CMoveBodyCache {
 public:
  PoseChange Move(double sl, double sr, CTickFactor tick, CBodyAngles angles);
  // Move's six values written to out[0] ... out[5]. Inline, so that they go
  // straight there: a copy of a returned record, read two values at a time,
  // waits until the separate stores it spans are written.
  void MoveInto(double sl, double sr, CTickFactor tick, CBodyAngles angles, double* out);

 private:
  // The heading's cosine and sine worked out and kept.
  void Turn(double heading);

  bool HasLocal = false;
  double Left = 0.0;
  double Right = 0.0;
  CTickFactor Tick{0.0, 0.0};
  CLocalMotion Local{};
  bool HasHeading = false;
  double Heading = 0.0;
  double Cos = 1.0;
  double Sin = 0.0;
};

namespace detail {

// Whether the upright form below gives the matrix form's bits.
inline bool Upright(const CLocalMotion& local, CBodyAngles angles) {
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
inline PoseChange UprightMove(const CLocalMotion& local, double c, double s) {
  const Vector3& v = local.Displacement;
  return {(0.0 + c * v[0]) + (0.0 + s) * v[2],
          0.0,
          (0.0 + -s * v[0]) + c * v[2],
          0.0,
          local.TurnY,
          0.0};
}

// The matrix form, for a tilted body.
PoseChange TiltedMove(const CLocalMotion& local, CBodyAngles angles);

inline bool SameBits(double a, double b) {
  return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

}  // namespace detail

inline void CMoveBodyCache::MoveInto(double sl, double sr, CTickFactor tick, CBodyAngles angles,
                                     double* out) {
  using detail::SameBits;
  if (!HasLocal || !SameBits(sl, Left) || !SameBits(sr, Right) ||
      !SameBits(tick.Factor, Tick.Factor) || !SameBits(tick.Seconds, Tick.Seconds)) {
    Local = LocalStep(sl, sr, tick);
    Left = sl, Right = sr, Tick = tick;
    HasLocal = true;
  }
  // Each way's values stored apart: joined into one record first, they
  // would go through memory.
  if (detail::Upright(Local, angles)) {
    if (!HasHeading || !SameBits(angles.Y, Heading)) Turn(angles.Y);
    const PoseChange change = detail::UprightMove(Local, Cos, Sin);
#pragma GCC unroll 6
    for (std::size_t k = 0; k < change.size(); ++k) out[k] = change[k];
    return;
  }
  const PoseChange change = detail::TiltedMove(Local, angles);
  for (std::size_t k = 0; k < change.size(); ++k) out[k] = change[k];
}

inline PoseChange CMoveBodyCache::Move(double sl, double sr, CTickFactor tick, CBodyAngles angles) {
  PoseChange change;
  MoveInto(sl, sr, tick, angles, change.data());
  return change;
}

// A Khepera speed in robot units as a normalised wheel speed: (speed x 0.5) / max.
double NormaliseSpeed(int speed, int maxSpeed);

// The Khepera motion step: integer speeds under integer maxima over dt seconds.
// A maximum of 0 gives no motion at all (six 0.0), since it would otherwise
// divide by zero and hand the host infinities; any other maximum, a negative
// one included, is the divisor of the normalised speed.
PoseChange MoveRobot(int left, int right, int maxLeft, int maxRight, double dt, CBodyAngles angles);

}  // namespace motion
