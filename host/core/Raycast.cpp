/*
 * Solves ray and moving-disc contacts in closed form; a miss is infinity, so std::min can combine
 * results. A swept disc is treated as a ray by adding its radius to the obstacle: a circle grows,
 * a segment becomes a capsule. EnterCircle serves the ray and both sweeps, and its callers deal
 * with a start inside first.
 */
#include "Raycast.h"

#include <algorithm>
#include <cmath>

double RayToSegment(CVec2 p, CVec2 d, CVec2 a, CVec2 b) {
  const CVec2 e = b - a;
  const double den = Cross(d, e);
  if (den == 0.0) return kNoHit;
  const CVec2 w = a - p;
  // Solves p + t d = a + u e. From (0,0) along (1,0), the segment (2,-1) to (2,1) gives t = 2 and
  // u = 0.5, a hit at its middle.
  const double t = Cross(w, e) / den;
  const double u = Cross(w, d) / den;
  if (t >= 0.0 && u >= 0.0 && u <= 1.0) return t;
  return kNoHit;
}

namespace {

// Entering root of |m + t d|^2 = r^2 for a point m outside the circle.
double EnterCircle(CVec2 m, CVec2 d, double r) {
  const double a = Dot(d, d);
  const double b = Dot(m, d);
  if (a == 0.0 || b >= 0.0) return kNoHit;
  const double c = Dot(m, m) - r * r;
  const double disc = b * b - a * c;
  if (disc < 0.0) return kNoHit;
  const double t = (-b - std::sqrt(disc)) / a;
  // Rounding can put the root just below zero for a start on the edge.
  return t < 0.0 ? 0.0 : t;
}

}  // namespace

double RayToCircle(CVec2 p, CVec2 d, CVec2 center, double radius) {
  const CVec2 m = p - center;
  if (Dot(m, m) <= radius * radius) return 0.0;
  return EnterCircle(m, d, radius);
}

double DistanceToSegment(CVec2 p, CVec2 a, CVec2 b, CVec2* closest) {
  const CVec2 e = b - a;
  const double len2 = Dot(e, e);
  // A segment of no length gives u = 0, so a is the closest point.
  double u = len2 > 0.0 ? Dot(p - a, e) / len2 : 0.0;
  u = std::clamp(u, 0.0, 1.0);
  const CVec2 q = a + e * u;
  if (closest) *closest = q;
  return Length(p - q);
}

double SweepDiscToCircle(CVec2 p, CVec2 d, double radius, CVec2 center, double circleRadius) {
  const CVec2 m = p - center;
  const double r = radius + circleRadius;
  if (Dot(m, m) < r * r) return Dot(m, d) < 0.0 ? 0.0 : kNoHit;
  return EnterCircle(m, d, r);
}

double SweepDiscToSegment(CVec2 p, CVec2 d, double radius, CVec2 a, CVec2 b) {
  if (Dot(d, d) == 0.0) return kNoHit;
  CVec2 q;
  if (DistanceToSegment(p, a, b, &q) < radius) return Dot(p - q, d) < 0.0 ? 0.0 : kNoHit;
  double best = std::min(EnterCircle(p - a, d, radius), EnterCircle(p - b, d, radius));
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
  // With gap below radius here, the disc is past an end of the segment, so only an end circle can
  // be touched first.
  if (closing > 0.0 && gap >= radius) {
    const double t = (gap - radius) / closing;
    const double u = Dot(p + d * t - a, e) / len2;
    if (u >= 0.0 && u <= 1.0) best = std::min(best, t);
  }
  return best;
}
