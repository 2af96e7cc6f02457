#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "Raycast.h"
#include "RobotIndex.h"
#include "TestNumbers.h"

namespace {

// `count` robots scattered uniformly over the square of half-side `half`.
std::vector<CVec2> Scatter(CRobotIndex& index, CNumbers& next, int count, double half) {
  std::vector<CVec2> centers;
  for (int i = 0; i < count; ++i) {
    centers.push_back({next() * 2 * half - half, next() * 2 * half - half});
    index.Add(centers.back());
  }
  return centers;
}

// A random query near a point and along a segment from it: every robot a
// brute-force search finds is visited, each once.
void ExpectQueriesFindAll(CRobotIndex& index, const std::vector<CVec2>& centers, double radius,
                          CNumbers& next, int k) {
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
    ExpectQueriesFindAll(index, centers, radius, next, k);
  }
}

// Robots drifting by small steps, most of them within the cells they were
// in, now and then put right at a border a disc's side meets (a cell's
// edge a radius away, a hair either side) or out of the grid: the cells a
// robot keeps while it drifts are those it lies in, so the queries still
// find every robot.
TEST(RobotIndex, DriftingRobotsAreFoundInTheCellsTheyDriftInto) {
  const double radius = 0.25, cell = 1.5;
  CRobotIndex index;
  index.Build({-10, -10}, {10, 10}, cell, radius);
  CNumbers next{0x9e3779b97f4a7c15ull};
  std::vector<CVec2> centers = Scatter(index, next, 100, 10.5);
  auto border = [&](double u) {
    const double edge =
        -10.0 + std::floor(u * 14) * cell + (u * 14 - std::floor(u * 14) < 0.5 ? radius : -radius);
    const double hair[] = {-1e-6, -1e-9, 0.0, 1e-9, 1e-6};
    return edge + hair[static_cast<int>(next() * 5)];
  };
  for (int k = 0; k < 6000; ++k) {
    const auto moved = static_cast<std::uint32_t>(next() * centers.size());
    CVec2& c = centers[moved];
    const double kind = next();
    if (kind < 0.05)
      c = {border(next()), c.Z};
    else if (kind < 0.1)
      c = {c.X, border(next())};
    else if (kind < 0.11)
      c = {next() * 24 - 12, next() * 24 - 12};
    else
      c = c + CVec2{(next() - 0.5) * 0.06, (next() - 0.5) * 0.06};
    index.Move(moved, c);
    ExpectQueriesFindAll(index, centers, radius, next, k);
    // A short segment just inside the moved disc's rim, where it may reach
    // into a cell its centre is not in.
    const double angle = next() * 6.283185307179586;
    const CVec2 rim = c + CVec2{std::cos(angle), std::sin(angle)} * (radius * 0.999);
    bool found = false;
    index.VisitAlong(rim, rim + CVec2{1e-4, 1e-4}, [&](std::uint32_t id) {
      found = found || id == moved;
      return false;
    });
    ASSERT_TRUE(found) << "move " << k;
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
