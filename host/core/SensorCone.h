// The nearest obstacle inside a sensor's cone. A fan of a few rays passes
// either side of a wall's end or a thin post that lies between them, and a
// wall's end that touches the body beside a sensor lies in front of no ray;
// the cone sees both. The cone is the sector of the fan's angles seen from
// the body's centre (from the first ray's direction to the last's, under 180
// degrees), which holds every ray from the sensor's rim point; distances are
// measured from the rim point, as the rays' are.
#pragma once

#include <algorithm>
#include <cmath>

#include "Raycast.h"
#include "Vec2.h"

struct CSensorCone {
  CVec2 Center;  // the sector's apex: the body's centre
  CVec2 Sensor;  // the rim point distances are measured from
  CVec2 Axis;    // the sensor's direction
  CVec2 First;   // the fan's edge directions
  CVec2 Last;
};

// The side of each edge's line through the centre that holds the axis, as a
// sign (+1 or -1): the same for every obstacle a cone is tested against.
struct CConeSides {
  double First;
  double Last;
};

namespace cone_detail {

// Whether edge's side of its line through the centre holds the axis, as a sign.
inline double AxisSide(const CSensorCone& c, CVec2 edge) {
  return Cross(edge, c.Axis) < 0.0 ? -1.0 : 1.0;
}

// Clips a + u (b - a), u in [lo, hi], to the side of the line through the
// centre along `edge` that holds the axis (`side`), given a and b relative
// to the centre; false when nothing is left.
inline bool ClipToEdge(double side, CVec2 edge, CVec2 ac, CVec2 bc, double& lo, double& hi) {
  const double fa = side * Cross(edge, ac), fb = side * Cross(edge, bc);
  if (fa < 0.0 && fb < 0.0) return false;
  if (fa < 0.0) lo = std::max(lo, fa / (fa - fb));
  if (fb < 0.0) hi = std::min(hi, fa / (fa - fb));
  return lo <= hi;
}

}  // namespace cone_detail

inline CConeSides ConeSides(const CSensorCone& c) {
  return {cone_detail::AxisSide(c, c.First), cone_detail::AxisSide(c, c.Last)};
}

// Distance from the rim point to the nearest point of segment ab inside the
// cone, or kNoHit when the segment does not enter it; ac = a - c.Center and
// bc = b - c.Center, sides = ConeSides(c) (shared by many segments).
[[gnu::always_inline]] inline double ConeToSegment(const CSensorCone& c, CConeSides sides, CVec2 a,
                                                   CVec2 b, CVec2 ac, CVec2 bc) {
  double lo = 0.0, hi = 1.0;
  if (!cone_detail::ClipToEdge(sides.First, c.First, ac, bc, lo, hi) ||
      !cone_detail::ClipToEdge(sides.Last, c.Last, ac, bc, lo, hi))
    return kNoHit;
  const CVec2 e = b - a;
  return DistanceToSegment(c.Sensor, a + e * lo, a + e * hi);
}

inline double ConeToSegment(const CSensorCone& c, CVec2 a, CVec2 b) {
  return ConeToSegment(c, ConeSides(c), a, b, a - c.Center, b - c.Center);
}

// Distance from the rim point to a circle whose centre lies inside the cone
// (0 when the rim point is inside it), else kNoHit: a circle whose centre
// lies outside reaches into the cone across its edges, where the fan's first
// and last rays meet it. m = center - c.Center.
inline double ConeToCircle(const CSensorCone& c, CConeSides sides, CVec2 center, CVec2 m,
                           double radius) {
  if (sides.First * Cross(c.First, m) < 0.0 || sides.Last * Cross(c.Last, m) < 0.0) return kNoHit;
  const double d = Length(center - c.Sensor);
  return d <= radius ? 0.0 : d - radius;
}

inline double ConeToCircle(const CSensorCone& c, CVec2 center, double radius) {
  return ConeToCircle(c, ConeSides(c), center, center - c.Center, radius);
}
