/*
 * Checks the obstacle index against exhaustive searches over the same primitives. Seeded draws
 * scatter a world, the index is built from it, and random queries compare the gathered ids with
 * what testing every primitive finds. The index may return extra candidates, but must not lose one
 * within reach. A last case builds over a huge arena.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

#include "ObstacleIndex.h"
#include "Raycast.h"

namespace {

// A fixed pseudo-random sequence in [0, 1).
struct CDraws {
  std::uint32_t State = 12345;
  double Next() {
    State = State * 1664525u + 1013904223u;
    // Unsigned overflow wraps modulo 2^32, and the shift keeps the top 24 bits, so the largest
    // result is 16777215 / 16777216, just under 1.
    return (State >> 8) / 16777216.0;
  }
};

CWorld ScatteredWorld(int obstacles) {
  CDraws r;
  CWorld w;
  w.Arena.Size = {40, 40};
  for (int i = 0; i < obstacles; ++i) {
    // Braced initialisers evaluate left to right, so the order of draws, and with it the world, is
    // the same on every run.
    const CVec2 c{r.Next() * 40 - 20, r.Next() * 40 - 20};
    if (i % 3 == 0)
      w.Cylinders.push_back({c, 0.1 + r.Next()});
    else if (i % 3 == 1)
      w.Boxes.push_back({c, {0.2 + r.Next() * 2, 0.2 + r.Next()}, r.Next() * 360});
    else
      w.Walls.push_back({c, {c.X + r.Next() * 6 - 3, c.Z + r.Next() * 6 - 3}});
  }
  return w;
}

double Brute(const std::vector<CPrimitive>& items, CVec2 p, CVec2 d) {
  double best = kNoHit;
  for (const CPrimitive& q : items)
    best = std::min(best,
                    q.IsCircle ? RayToCircle(p, d, q.A, q.Radius) : RayToSegment(p, d, q.A, q.B));
  return best;
}

TEST(ObstacleIndex, NearbyRaysFindWhatABruteForceSearchFinds) {
  const CWorld w = ScatteredWorld(300);
  CObstacleIndex index;
  index.Build(WorldPrimitives(w), 0.25, 1.25);
  CDraws r;
  std::vector<std::uint32_t> near;
  for (int k = 0; k < 2000; ++k) {
    // Points reach 22 while the arena ends at 20, so some queries start outside it.
    const CVec2 p{r.Next() * 44 - 22, r.Next() * 44 - 22};
    const double a = r.Next() * 6.283185307179586;
    // Sine and cosine make a unit vector, so ray results are distances and can be compared with
    // the 1.25 reach.
    const CVec2 d{std::sin(a), std::cos(a)};
    index.GatherNear(p, 1.25, near);
    double viaIndex = kNoHit;
    for (std::uint32_t id : near) {
      const CPrimitive& q = index.Primitives()[id];
      viaIndex = std::min(
          viaIndex, q.IsCircle ? RayToCircle(p, d, q.A, q.Radius) : RayToSegment(p, d, q.A, q.B));
    }
    const double brute = Brute(index.Primitives(), p, d);
    // Within the reach both agree exactly; beyond it the index may miss.
    if (brute <= 1.25) {
      // Exact equality holds because both sides call the same functions with the same arguments; a
      // missed nearest primitive would leave viaIndex larger.
      ASSERT_EQ(viaIndex, brute) << "query " << k;
    }
    std::vector<std::uint32_t> sorted = near;
    std::sort(sorted.begin(), sorted.end());
    ASSERT_TRUE(std::adjacent_find(sorted.begin(), sorted.end()) == sorted.end()) << "duplicates";
  }
}

TEST(ObstacleIndex, SegmentWalkFindsEveryPrimitiveItCrosses) {
  const CWorld w = ScatteredWorld(300);
  CObstacleIndex index;
  index.Build(WorldPrimitives(w), 0.25, 1.25);
  CDraws r;
  std::vector<std::uint32_t> along;
  for (int k = 0; k < 1000; ++k) {
    const CVec2 p{r.Next() * 50 - 25, r.Next() * 50 - 25};
    const CVec2 q{r.Next() * 50 - 25, r.Next() * 50 - 25};
    index.GatherAlong(p, q, along);
    for (std::uint32_t id = 0; id < index.Primitives().size(); ++id) {
      const CPrimitive& s = index.Primitives()[id];
      // The direction is the whole step q - p, not a unit vector, so t = 1 is the disc's arrival
      // at q and larger values lie past the walk.
      const double t = s.IsCircle ? SweepDiscToCircle(p, q - p, 0.2, s.A, s.Radius)
                                  : SweepDiscToSegment(p, q - p, 0.2, s.A, s.B);
      if (t <= 1.0) {
        ASSERT_NE(std::find(along.begin(), along.end(), id), along.end())
            << "walk " << k << " missed primitive " << id;
      }
    }
  }
}

TEST(ObstacleIndex, HugeWorldsGetCoarserCells) {
  CWorld w;
  w.Arena.Size = {2.0e6, 2.0e6};
  CObstacleIndex index;
  index.Build(WorldPrimitives(w), 0.25, 1.0);
  // Cells of 0.25 would need 8,000,000 along each side; above 500 there are fewer than 4,000.
  EXPECT_GT(index.CellSize(), 500.0);
  std::vector<std::uint32_t> near;
  // No obstacles were added, so what is found one unit inside the edge at x = 1,000,000 comes from
  // the arena itself.
  index.GatherNear({1.0e6 - 1.0, 0.0}, 2.0, near);
  EXPECT_FALSE(near.empty());
}

}  // namespace
