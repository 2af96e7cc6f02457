#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "Raycast.h"
#include "RobotIndex.h"

namespace {

// A fixed stream of numbers in [0, 1) (xorshift).
struct CNumbers {
  std::uint64_t Bits;
  double operator()() {
    Bits ^= Bits << 13, Bits ^= Bits >> 7, Bits ^= Bits << 17;
    return static_cast<double>(Bits >> 11) / 9007199254740992.0;
  }
};

// `count` robots scattered uniformly over the square of half-side `half`.
std::vector<CVec2> Scatter(CRobotIndex& index, CNumbers& next, int count, double half) {
  std::vector<CVec2> centers;
  for (int i = 0; i < count; ++i) {
    centers.push_back({next() * 2 * half - half, next() * 2 * half - half});
    index.Add(centers.back());
  }
  return centers;
}

// Robots scattered over a 20 x 20 grid and a border beyond it (some outside),
// moved at random between queries: every robot a brute-force search finds
// near a point or on a segment is visited, each once.
TEST(RobotIndex, QueriesVisitEveryRobotABruteForceSearchFinds) {
  const double radius = 0.25;
  CRobotIndex index;
  index.Build({-10, -10}, {10, 10}, 1.5, radius);
  CNumbers next{0x2545f4914f6cdd1dull};
  std::vector<CVec2> centers = Scatter(index, next, 200, 12.0);
  for (int k = 0; k < 2000; ++k) {
    const auto moved = static_cast<std::uint32_t>(next() * centers.size());
    centers[moved] = {next() * 24 - 12, next() * 24 - 12};
    index.Move(moved, centers[moved]);
    const CVec2 p{next() * 24 - 12, next() * 24 - 12};
    const CVec2 q =
        k % 2 ? CVec2{next() * 30 - 15, next() * 30 - 15} : p + CVec2{next() * 0.1, next() * 0.1};
    const double reach = next() * 3.0;
    std::vector<int> near(centers.size(), 0), along(centers.size(), 0);
    index.VisitNear(p, reach, [&](std::uint32_t id) { ++near[id]; });
    index.VisitAlong(p, q, [&](std::uint32_t id) {
      ++along[id];
      return false;
    });
    for (std::size_t i = 0; i < centers.size(); ++i) {
      ASSERT_LE(near[i], 1) << "query " << k;
      ASSERT_LE(along[i], 1) << "query " << k;
      const CVec2 d = centers[i] - p;
      const bool isNear = Dot(d, d) <= reach * reach;
      const bool isAlong = RayToCircle(p, q - p, centers[i], radius) <= 1.0;
      ASSERT_TRUE(!isNear || near[i] == 1) << "query " << k << ", robot " << i;
      ASSERT_TRUE(!isAlong || along[i] == 1) << "query " << k << ", robot " << i;
    }
  }
}

// Robots drifting by small steps (the lists kept) with now and then a jump
// across the grid or out of it (the lists made again), then standing still
// for a while (lists that last): each robot's neighbour visit finds every
// other robot within the reach, each once, and never the robot itself; with
// a skin far too thin for the moves too (the lists grow it, then shrink it).
TEST(RobotIndex, NeighbourListsHoldEveryRobotWithinReach) {
  const double reach = 1.5;
  for (const double skin : {0.5, 1e-9}) {
    SCOPED_TRACE(testing::Message() << "skin " << skin);
    CRobotIndex index;
    index.Build({-10, -10}, {10, 10}, 1.5, 0.25);
    index.KeepNeighbours(reach, skin);
    CNumbers next{0x9e3779b97f4a7c15ull};
    std::vector<CVec2> centers = Scatter(index, next, 150, 11.0);
    for (int k = 0; k < 4000; ++k) {
      const auto moved = static_cast<std::uint32_t>(next() * centers.size());
      if (k % 97 == 0)
        centers[moved] = {next() * 24 - 12, next() * 24 - 12};
      else if (k < 2500)
        centers[moved] = centers[moved] + CVec2{next() * 0.1 - 0.05, next() * 0.1 - 0.05};
      index.Move(moved, centers[moved]);
      const auto asked = static_cast<std::uint32_t>(next() * centers.size());
      const double r = k % 3 == 0 ? reach * 1.5 : reach * next();  // beyond the kept reach too
      std::vector<int> seen(centers.size(), 0);
      index.VisitNeighbours(asked, r, [&](std::uint32_t id) { ++seen[id]; });
      ASSERT_EQ(seen[asked], 0) << "query " << k;
      for (std::size_t i = 0; i < centers.size(); ++i) {
        ASSERT_LE(seen[i], 1) << "query " << k;
        const CVec2 d = centers[i] - centers[asked];
        const bool near = i != asked && Dot(d, d) < r * r;
        ASSERT_TRUE(!near || seen[i] == 1) << "query " << k << ", robot " << i;
      }
    }
  }
}

}  // namespace
