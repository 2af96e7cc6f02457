// Exact ray and swept-disc queries against the two primitive shapes of the
// world: segments (walls, box edges) and circles (cylinders, robots).
// Rays are p + t d with d of any length; results are the parameter t of the
// first contact (t = distance when d is a unit vector), or kNoHit.
#pragma once

#include <limits>

#include "Vec2.h"

inline constexpr double kNoHit = std::numeric_limits<double>::infinity();

// First t >= 0 where the ray crosses segment ab; rays parallel to it miss.
double RayToSegment(CVec2 p, CVec2 d, CVec2 a, CVec2 b);

// First t >= 0 where the ray meets the circle; 0 when p lies inside it.
double RayToCircle(CVec2 p, CVec2 d, CVec2 center, double radius);

// First t >= 0 at which a disc of the given radius, centred at p and moving
// by d, touches segment ab. A disc that already overlaps gets 0 when it moves
// closer and kNoHit when it moves away (distance along a line is convex, so a
// disc moving away never comes back).
double SweepDiscToSegment(CVec2 p, CVec2 d, double radius, CVec2 a, CVec2 b);

// The same for a circle: the disc touches it when the centres are
// radius + circleRadius apart.
double SweepDiscToCircle(CVec2 p, CVec2 d, double radius, CVec2 center, double circleRadius);

// Distance from p to segment ab and the closest point on it.
double DistanceToSegment(CVec2 p, CVec2 a, CVec2 b, CVec2* closest = nullptr);
