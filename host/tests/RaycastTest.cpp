#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>

#include "ObstacleIndex.h"
#include "Raycast.h"
#include "World.h"

namespace {

struct CRayCase {
  const char* Name;
  CVec2 P, D;
  CVec2 A, B;  // segment, or centre A with radius B.X when circle
  bool Circle;
  double Expected;
};

TEST(Raycast, RaysAgainstSegmentsAndCircles) {
  const CRayCase cases[] = {
      {"wall straight ahead", {0, 0}, {0, 1}, {-1, 2}, {1, 2}, false, 2.0},
      {"wall at an angle", {0, 0}, {1, 0}, {3, -1}, {5, 1}, false, 4.0},
      {"wall end exactly hit", {0, 0}, {0, 1}, {0, 3}, {2, 3}, false, 3.0},
      {"wall beside the ray", {0, 0}, {0, 1}, {1, 2}, {2, 2}, false, kNoHit},
      {"wall behind the ray", {0, 0}, {0, 1}, {-1, -2}, {1, -2}, false, kNoHit},
      {"ray along the wall", {0, 0}, {0, 1}, {0, 1}, {0, 2}, false, kNoHit},
      {"unnormalised direction gives the parameter", {0, 0}, {0, 4}, {-1, 2}, {1, 2}, false, 0.5},
      {"cylinder ahead", {0, 0}, {0, 1}, {0, 5}, {1, 0}, true, 4.0},
      {"cylinder grazed", {0, 0}, {0, 1}, {1, 5}, {1, 0}, true, 5.0},
      {"cylinder missed", {0, 0}, {0, 1}, {2, 5}, {1, 0}, true, kNoHit},
      {"cylinder behind", {0, 0}, {0, 1}, {0, -5}, {1, 0}, true, kNoHit},
      {"inside a cylinder", {0, 0}, {0, 1}, {0, 0.5}, {1, 0}, true, 0.0},
  };
  for (const CRayCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const double t =
        c.Circle ? RayToCircle(c.P, c.D, c.A, c.B.X) : RayToSegment(c.P, c.D, c.A, c.B);
    EXPECT_EQ(t, c.Expected);
  }
}

// A box's edges as the world's primitives, and the nearest hit of a ray.
double RayToBox(const CBox& box, CVec2 p, CVec2 d) {
  CWorld w;
  w.Arena.Walled = false;
  w.Boxes.push_back(box);
  double best = kNoHit;
  for (const CPrimitive& e : WorldPrimitives(w))
    best = std::min(best, RayToSegment(p, d, e.A, e.B));
  return best;
}

TEST(Raycast, BoxesAlignedAndRotated) {
  // A 2 x 2 box at (0, 5): its near face is at z = 4.
  EXPECT_EQ(RayToBox({{0, 5}, {2, 2}, 0.0}, {0, 0}, {0, 1}), 4.0);
  // Turned by 90 degrees a 4 x 2 box shows its long side: near face z = 3.
  EXPECT_NEAR(RayToBox({{0, 5}, {4, 2}, 90.0}, {0, 0}, {0, 1}), 3.0, 1e-12);
  // Turned by 45 degrees a 2 x 2 box shows its corner at 5 - sqrt(2).
  EXPECT_NEAR(RayToBox({{0, 5}, {2, 2}, 45.0}, {0, 0}, {0, 1}), 5.0 - std::sqrt(2.0), 1e-12);
  // A ray past the turned box's corner misses it.
  EXPECT_EQ(RayToBox({{0, 5}, {2, 2}, 45.0}, {1.5, 0}, {0, 1}), kNoHit);
  // The same corner seen sideways along x.
  EXPECT_NEAR(RayToBox({{5, 0}, {2, 2}, 45.0}, {0, 0}, {1, 0}), 5.0 - std::sqrt(2.0), 1e-12);
}

struct CSweepCase {
  const char* Name;
  CVec2 P, D;
  double Radius;
  CVec2 A, B;
  bool Circle;
  double CircleRadius;
  double Expected;
};

TEST(Raycast, SweptDiscs) {
  const CSweepCase cases[] = {
      {"onto a wall face", {0, 0}, {0, 10}, 0.5, {-1, 3}, {1, 3}, false, 0, 0.25},
      {"onto a wall's end", {0, 0}, {10, 0}, 1.0, {3, -2}, {3, 0}, false, 0, 0.2},
      {"past a wall's end", {0, 0}, {0, 10}, 0.5, {1, 3}, {2, 3}, false, 0, kNoHit},
      {"stops short of it", {0, 0}, {0, 1}, 0.5, {-1, 3}, {1, 3}, false, 0, 2.5},
      {"touching and pressing", {0, 0}, {0, 1}, 0.5, {-1, 0.4}, {1, 0.4}, false, 0, 0.0},
      {"touching and leaving", {0, 0}, {0, -1}, 0.5, {-1, 0.4}, {1, 0.4}, false, 0, kNoHit},
      {"onto a cylinder", {0, 0}, {0, 10}, 0.5, {0, 5}, {}, true, 1.5, 0.3},
      {"past a cylinder", {0, 0}, {0, 10}, 0.5, {2.5, 5}, {}, true, 1.5, kNoHit},
      {"overlapping a cylinder, leaving", {0, 0}, {0, -1}, 0.5, {0, 1}, {}, true, 1.0, kNoHit},
      {"no move", {0, 0}, {0, 0}, 0.5, {-1, 0.6}, {1, 0.6}, false, 0, kNoHit},
  };
  for (const CSweepCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const double t = c.Circle ? SweepDiscToCircle(c.P, c.D, c.Radius, c.A, c.CircleRadius)
                              : SweepDiscToSegment(c.P, c.D, c.Radius, c.A, c.B);
    if (c.Expected == kNoHit || c.Expected == 0.0)
      EXPECT_EQ(t, c.Expected);
    else
      EXPECT_NEAR(t, c.Expected, 1e-15);
  }
}

// The early answers (for occlusion and for sensors) agree with the full
// ones, bit for bit: segments crossed, touched at their ends, parallel, far
// away, tiny and huge.
TEST(Raycast, QuickAnswersAgreeWithTheFullRayParameter) {
  std::uint64_t bits = 0x9e3779b97f4a7c15ull;
  auto next = [&bits] {
    bits ^= bits << 13, bits ^= bits >> 7, bits ^= bits << 17;
    return static_cast<double>(bits >> 11) / 9007199254740992.0;
  };
  const double scales[] = {1e-300, 1e-8, 1.0, 10.0, 1e8, 1e300};
  for (int k = 0; k < 400000; ++k) {
    const double s = scales[k % 6];
    auto point = [&] { return CVec2{(next() - 0.5) * s, (next() - 0.5) * s}; };
    const CVec2 p = point(), a = point();
    CVec2 d = point(), b = point();
    if (k % 7 == 0) b = a + d * (next() - 0.5);  // parallel to the ray
    if (k % 11 == 0) d = a - p;                  // ending at a segment's end
    if (k % 13 == 0) d = (a + b) * 0.5 - p;      // ending on the segment
    ASSERT_EQ(SegmentCutsBeforeEnd(p, d, a, b), RayToSegment(p, d, a, b) < 1.0) << "case " << k;
    const double full = RayToSegment(p, d, a, b);
    ASSERT_EQ(std::bit_cast<std::uint64_t>(RayToSegmentQuick(p, d, a, b)),
              std::bit_cast<std::uint64_t>(full))
        << "case " << k;
    // Below a limit: the same parameter, or a miss only where the full one
    // lies above the limit (or misses). Limits just below, at and above it.
    const double limits[] = {
        full, std::nextafter(full, 0.0), std::nextafter(full, kNoHit), next() * s, 1.0, kNoHit};
    const CVec2 w = a - p, e = b - a;
    for (double limit : limits) {
      const double within = RayToSegmentWithin(w, e, Cross(w, e), d, limit);
      if (within == kNoHit)
        ASSERT_TRUE(full == kNoHit || full > limit) << "case " << k << " limit " << limit;
      else
        ASSERT_EQ(std::bit_cast<std::uint64_t>(within), std::bit_cast<std::uint64_t>(full))
            << "case " << k;
    }
    // A circle through a or around p: the shared-parts form from outside.
    const double radius = Length(b - a) * next();
    const CVec2 m = p - a;
    if (Dot(m, m) > radius * radius) {
      ASSERT_EQ(
          std::bit_cast<std::uint64_t>(RayFromOutsideCircle(m, Dot(m, m) - radius * radius, d)),
          std::bit_cast<std::uint64_t>(RayToCircle(p, d, a, radius)))
          << "case " << k;
    }
  }
}

}  // namespace
