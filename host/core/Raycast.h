// Exact ray and swept-disc queries against the two primitive shapes of the
// world: segments (walls, box edges) and circles (cylinders, robots).
// Rays are p + t d with d of any length; results are the parameter t of the
// first contact (t = distance when d is a unit vector), or kNoHit.
#pragma once

#include <algorithm>
#include <cmath>
#include <limits>

#include "Vec2.h"

inline constexpr double kNoHit = std::numeric_limits<double>::infinity();

// First t >= 0 where the ray crosses segment ab; rays parallel to it miss.
inline double RayToSegment(CVec2 p, CVec2 d, CVec2 a, CVec2 b) {
  const CVec2 e = b - a;
  const double den = Cross(d, e);
  if (den == 0.0) return kNoHit;
  const CVec2 w = a - p;
  const double t = Cross(w, e) / den;
  const double u = Cross(w, d) / den;
  if (t >= 0.0 && u >= 0.0 && u <= 1.0) return t;
  return kNoHit;
}

// RayToSegment(p, d, a, b), the same bits, from the parts that do not depend
// on the ray's direction: w = a - p, e = b - a and tn = Cross(w, e), so that
// several rays from p share them. The misses whose parameter on the segment
// is at most -1 or above 2, or on the ray at most -1, are told without
// dividing: for u = n / den, |n| >= |den| with opposite signs means u <= -1,
// and |n| > 2 |den| with the same signs means u > 2, exactly.
inline double RayToSegmentFrom(CVec2 w, CVec2 e, double tn, CVec2 d) {
  const double den = Cross(d, e);
  const double un = Cross(w, d);
  const double size = std::fabs(den);
  const bool uAgainst = std::signbit(un) != std::signbit(den) && un != 0.0;
  const bool tAgainst = std::signbit(tn) != std::signbit(den) && tn != 0.0;
  if (uAgainst ? std::fabs(un) >= size : std::fabs(un) > 2.0 * size) return kNoHit;
  if (tAgainst && std::fabs(tn) >= size) return kNoHit;
  // What RayToSegment works out from the same parts.
  if (den == 0.0) return kNoHit;
  const double t = tn / den;
  const double u = un / den;
  if (t >= 0.0 && u >= 0.0 && u <= 1.0) return t;
  return kNoHit;
}

// RayToSegmentFrom(w, e, tn, d), or kNoHit when that is a miss or a
// parameter above `limit` (then it cannot be a nearest hit within `limit`),
// told without dividing: with P = (limit (1 + 2^-50)) |den| as computed,
// neither underflowing, |tn| >= P gives |tn / den| > limit (1 + 2^-51),
// at least two units in the last place above `limit`, so the rounded
// quotient lies above `limit` in magnitude: beyond it, or behind the ray.
inline double RayToSegmentWithin(CVec2 w, CVec2 e, double tn, CVec2 d, double limit) {
  const double bound = limit * (1.0 + 0x1p-50) * std::fabs(Cross(d, e));
  if (limit >= 0x1p-1000 && bound >= 0x1p-1000 && std::fabs(tn) >= bound) return kNoHit;
  return RayToSegmentFrom(w, e, tn, d);
}

// RayToSegment(p, d, a, b), the same bits, misses told early as above.
inline double RayToSegmentQuick(CVec2 p, CVec2 d, CVec2 a, CVec2 b) {
  const CVec2 e = b - a;
  const CVec2 w = a - p;
  return RayToSegmentFrom(w, e, Cross(w, e), d);
}

// Whether RayToSegment(p, d, a, b) < 1: the ray crosses ab before p + d,
// given e = b - a. Most misses are told without dividing, with the same
// answer in every case: |t| >= 1 exactly when the numerator is at least the
// denominator; with |den| >= 2^-100 a numerator of the other sign and at
// least 2^-900 |den| (a product without rounding) gives a quotient of
// magnitude at least 2^-900, so below zero even when rounded (t < 0 or
// u < 0); and |un| > (1 + 2^-50) |den| as computed gives |u| above 1 when
// rounded.
inline bool SegmentCutsBeforeEnd(CVec2 p, CVec2 d, CVec2 a, CVec2 b, CVec2 e) {
  const double den = Cross(d, e);
  const CVec2 w = a - p;
  const double num = Cross(w, e);
  const double size = std::fabs(den);
  if (std::fabs(num) >= size) return false;
  if (size >= 0x1p-100) {
    const double un = Cross(w, d);
    const double tiny = size * 0x1p-900;
    if (std::signbit(num) != std::signbit(den) && std::fabs(num) >= tiny) return false;
    if (std::signbit(un) != std::signbit(den) && std::fabs(un) >= tiny) return false;
    if (std::fabs(un) > size * (1.0 + 0x1p-50)) return false;
  }
  return RayToSegment(p, d, a, b) < 1.0;
}

inline bool SegmentCutsBeforeEnd(CVec2 p, CVec2 d, CVec2 a, CVec2 b) {
  return SegmentCutsBeforeEnd(p, d, a, b, b - a);
}

// The entering root t >= 0 of |m + t d|^2 = r^2 for a point m outside the
// circle, given c = Dot(m, m) - r * r: RayToCircle(p, d, center, r) for
// m = p - center, from the parts several rays from p share.
inline double RayFromOutsideCircle(CVec2 m, double c, CVec2 d) {
  const double b = Dot(m, d);
  if (b >= 0.0) return kNoHit;
  const double a = Dot(d, d);
  const double disc = b * b - a * c;
  if (disc < 0.0) return kNoHit;
  const double t = (-b - std::sqrt(disc)) / a;
  return t < 0.0 ? 0.0 : t;
}

namespace raycast_detail {

// Entering root of |m + t d|^2 = r^2 for a point m outside the circle.
inline double EnterCircle(CVec2 m, CVec2 d, double r) {
  return RayFromOutsideCircle(m, Dot(m, m) - r * r, d);
}

}  // namespace raycast_detail

// First t >= 0 where the ray meets the circle; 0 when p lies inside it.
inline double RayToCircle(CVec2 p, CVec2 d, CVec2 center, double radius) {
  const CVec2 m = p - center;
  if (Dot(m, m) <= radius * radius) return 0.0;
  return raycast_detail::EnterCircle(m, d, radius);
}

// Distance from p to segment ab and the closest point on it.
inline double DistanceToSegment(CVec2 p, CVec2 a, CVec2 b, CVec2* closest = nullptr) {
  const CVec2 e = b - a;
  const double len2 = Dot(e, e);
  double u = len2 > 0.0 ? Dot(p - a, e) / len2 : 0.0;
  u = std::clamp(u, 0.0, 1.0);
  const CVec2 q = a + e * u;
  if (closest) *closest = q;
  return Length(p - q);
}

// First t >= 0 at which a disc of the given radius, centred at p and moving
// by d, touches a circle: when the centres are radius + circleRadius apart.
// A disc that already overlaps gets 0 when it moves closer and kNoHit when it
// moves away (distance along a line is convex: a disc moving away never
// comes back).
inline double SweepDiscToCircle(CVec2 p, CVec2 d, double radius, CVec2 center,
                                double circleRadius) {
  const CVec2 m = p - center;
  const double r = radius + circleRadius;
  if (Dot(m, m) < r * r) return Dot(m, d) < 0.0 ? 0.0 : kNoHit;
  if (Dot(d, d) == 0.0) return kNoHit;
  return raycast_detail::EnterCircle(m, d, r);
}

// The same for segment ab: the disc against the capsule of that radius.
inline double SweepDiscToSegment(const CVec2& p, const CVec2& d, double radius, const CVec2& a,
                                 const CVec2& b) {
  if (Dot(d, d) == 0.0) return kNoHit;
  CVec2 q;
  if (DistanceToSegment(p, a, b, &q) < radius) return Dot(p - q, d) < 0.0 ? 0.0 : kNoHit;
  double best = std::min(raycast_detail::EnterCircle(p - a, d, radius),
                         raycast_detail::EnterCircle(p - b, d, radius));
  const CVec2 e = b - a;
  const double len2 = Dot(e, e);
  if (len2 == 0.0) return best;
  // The two long sides of the capsule: lines at +-radius along the normal.
  const double len = std::sqrt(len2);
  const CVec2 n{-e.Z / len, e.X / len};
  const double s0 = Dot(n, p - a);
  const double side = s0 >= 0.0 ? 1.0 : -1.0;
  const double gap = side * s0;
  const double closing = -side * Dot(n, d);
  if (closing > 0.0 && gap >= radius) {
    const double t = (gap - radius) / closing;
    const double u = Dot(p + d * t - a, e) / len2;
    if (u >= 0.0 && u <= 1.0) best = std::min(best, t);
  }
  return best;
}
