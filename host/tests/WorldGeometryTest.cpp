/*
 * Checks the world geometry's fast queries against plain loops over every primitive and robot.
 * Each test runs through kWorlds, builds a seeded CScene, and asks about line of sight, nearby
 * things or the first contact of a move, requiring the same answer as the loop. The geometry is
 * told of positions through AddRobot and MoveRobot, and GatherNear fills what NearItems and
 * NearRobots then return. A robot's index in the scene's list must therefore stay its index in the
 * geometry.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <vector>

#include "Raycast.h"
#include "SensorLayout.h"
#include "TestNumbers.h"
#include "WorldGeometry.h"

namespace {

// A walled 20 x 20 arena with `obstacles` boxes and cylinders scattered in
// it (few: the line of sight tests each; many: it walks the grid).
CWorld Scattered(int obstacles, CNumbers& next) {
  CWorld w;
  for (int i = 0; i < obstacles; ++i) {
    // Braces fix the order of the two draws, X before Z, so a seed gives the same world with any
    // compiler.
    const CVec2 c{next() * 18 - 9, next() * 18 - 9};
    if (i % 2)
      w.Cylinders.push_back({c, 0.1 + next() * 0.4});
    else
      w.Boxes.push_back({c, {0.2 + next(), 0.2 + next()}, next() * 180.0});
  }
  return w;
}

struct CWorldCase {
  const char* Name;
  int Obstacles;
  int Robots;
};
// Few and many obstacles, alone, among a few robots and in a crowd.
const CWorldCase kWorlds[] = {
    {"few obstacles, a few robots", 6, 4},
    {"many obstacles, a few robots", 120, 4},
    {"few obstacles, a crowd", 6, 40},
    {"many obstacles, a crowd", 120, 40},
};

// A case's world with its robots anywhere in the arena, from a seed.
struct CScene {
  // Each member is built from those before it: the numbers scatter the world, its robot gives the
  // layout, and both make the geometry. Robots are placed without regard to overlap.
  CScene(const CWorldCase& c, std::uint64_t seed)
      : Next{seed},
        World(Scattered(c.Obstacles, Next)),
        Layout(MakeSensorLayout(World.Robot)),
        Geometry(World, Layout) {
    for (int i = 0; i < c.Robots; ++i) {
      Robots.push_back({Next() * 18 - 9, Next() * 18 - 9});
      Geometry.AddRobot(Robots.back());
    }
  }
  // Members are initialized in the order declared here, whatever the constructor's list says, so
  // these four must keep their order.
  CNumbers Next;
  CWorld World;
  CSensorLayout Layout;
  CWorldGeometry Geometry;
  std::vector<CVec2> Robots;
};

// What lies between a centre and a point, by testing everything there is.
bool HiddenByAnything(const CWorldGeometry& g, const std::vector<CVec2>& robots, std::size_t self,
                      CVec2 from, CVec2 p, double radius) {
  // d reaches all the way to p, so a hit at fraction 1.0 is at p itself and only smaller ones lie
  // between.
  const CVec2 d = p - from;
  for (const CPrimitive& q : g.Primitives())
    if ((q.IsCircle ? RayToCircle(from, d, q.A, q.Radius) : RayToSegment(from, d, q.A, q.B)) < 1.0)
      return true;
  // The robot itself is skipped, as the line starts inside its own body.
  for (std::size_t j = 0; j < robots.size(); ++j)
    if (j != self && RayToCircle(from, d, robots[j], radius) < 1.0) return true;
  return false;
}

TEST(WorldGeometry, ALineOfSightIsBlockedExactlyWhenSomethingCrossesIt) {
  for (const CWorldCase& c : kWorlds) {
    SCOPED_TRACE(c.Name);
    CScene s(c, 0x9e3779b97f4a7c15ull + static_cast<std::uint64_t>(c.Obstacles + c.Robots));
    CWorldGeometry& g = s.Geometry;
    const std::vector<CVec2>& robots = s.Robots;
    CNumbers& next = s.Next;
    // One cache per robot, kept from query to query: what an earlier line left there must not
    // change a later answer.
    std::vector<CSightCache> sight(robots.size());
    CNearCells cells;
    int hidden = 0, seen = 0;
    for (int k = 0; k < 2000; ++k) {
      const auto i = static_cast<std::uint32_t>(k % robots.size());
      // Now and then with what was gathered near it, which a crowd tries first.
      if (k % 3 == 0) g.GatherNear(i, robots[i], cells);
      const double reach = k % 2 ? 2.0 : 25.0;
      const CVec2 p = robots[i] + CVec2{(next() * 2 - 1) * reach, (next() * 2 - 1) * reach};
      const bool expected = HiddenByAnything(g, robots, i, robots[i], p, s.Layout.Radius);
      ASSERT_EQ(g.Occluded(i, robots[i], p, sight[i]), expected) << "query " << k;
      (expected ? hidden : seen) += 1;
    }
    // Guards against a one-sided sample, in which an answer that never changed could pass.
    EXPECT_GT(hidden, 200);
    EXPECT_GT(seen, 200);
  }
}

TEST(WorldGeometry, WhatIsGatheredNearARobotIsWhatLiesWithinItsReach) {
  for (const CWorldCase& c : kWorlds) {
    SCOPED_TRACE(c.Name);
    CScene s(c, 0x243f6a8885a308d3ull + static_cast<std::uint64_t>(c.Obstacles * c.Robots));
    CWorldGeometry& g = s.Geometry;
    std::vector<CVec2>& robots = s.Robots;
    CNumbers& next = s.Next;
    const CSensorLayout& layout = s.Layout;
    // Measured from the robot's centre: the body's radius and then the sensor range beyond it.
    const double reach = layout.Radius + layout.Range;
    std::vector<CNearCells> cells(robots.size());
    for (int k = 0; k < 600; ++k) {
      const auto i = static_cast<std::uint32_t>(k % robots.size());
      // Small steps (the kept cells and gaps), now and then a jump.
      const double step = k % 50 == 0 ? 10.0 : 0.05;
      robots[i] = robots[i] + CVec2{(next() * 2 - 1) * step, (next() * 2 - 1) * step};
      robots[i] = {std::clamp(robots[i].X, -9.5, 9.5), std::clamp(robots[i].Z, -9.5, 9.5)};
      // The geometry must hear of the move before it gathers, or it would answer for the old
      // position.
      g.MoveRobot(i, robots[i]);
      g.GatherNear(i, robots[i], cells[i]);
      std::set<std::uint32_t> items, expectedItems;
      // insert reports false for an id already present, so an obstacle lying in several cells must
      // still be listed once.
      for (std::uint32_t id : g.NearItems()) EXPECT_TRUE(items.insert(id).second) << "twice";
      for (std::uint32_t id = 0; id < g.Primitives().size(); ++id) {
        const CPrimitive& p = g.Primitives()[id];
        // The distance to the circle's edge; it is negative when the robot's centre lies inside,
        // which counts as near.
        const double gap = p.IsCircle ? Length(p.A - robots[i]) - p.Radius
                                      : DistanceToSegment(robots[i], p.A, p.B);
        if (gap <= reach) expectedItems.insert(id);
      }
      ASSERT_EQ(items, expectedItems) << "gathering " << k;
      // Robots come back as bare positions, so they are matched by exact coordinates; a multiset
      // keeps count if two share a place.
      std::multiset<std::pair<double, double>> near, expectedNear;
      for (const CVec2& r : g.NearRobots()) near.insert({r.X, r.Z});
      for (std::size_t j = 0; j < robots.size(); ++j) {
        const CVec2 d = robots[j] - robots[i];
        // A robot is near when its edge is within reach, hence one more radius. Squares avoid the
        // root, and a robot exactly at the limit is left out, unlike an obstacle.
        if (j != i && Dot(d, d) < (reach + layout.Radius) * (reach + layout.Radius))
          expectedNear.insert({robots[j].X, robots[j].Z});
      }
      ASSERT_EQ(near, expectedNear) << "gathering " << k;
    }
  }
}

TEST(WorldGeometry, AMoveStopsAtItsFirstContactWithOrWithoutWhatWasGathered) {
  for (const CWorldCase& c : kWorlds) {
    SCOPED_TRACE(c.Name);
    // The difference can be negative, as in 6 - 40; the cast and the unsigned sum wrap around,
    // which is well defined and still gives each case its own seed.
    CScene s(c, 0x452821e638d01377ull + static_cast<std::uint64_t>(c.Obstacles - c.Robots));
    CWorldGeometry& g = s.Geometry;
    const std::vector<CVec2>& robots = s.Robots;
    CNumbers& next = s.Next;
    const CSensorLayout& layout = s.Layout;
    std::vector<CNearCells> cells(robots.size());
    int hits = 0;
    for (int k = 0; k < 1000; ++k) {
      const auto i = static_cast<std::uint32_t>(k % robots.size());
      // Short moves (within what was gathered) and long ones.
      const double length = k % 4 == 0 ? 30.0 * next() : 0.5 * layout.Range * next();
      const double angle = next() * 6.283185307179586;
      // Angle 0 points along Z: a length of 2 then gives (0, 2).
      const CVec2 d{length * std::sin(angle), length * std::cos(angle)};
      double expected = kNoHit;
      for (const CPrimitive& p : g.Primitives())
        expected = std::min(
            expected, p.IsCircle ? SweepDiscToCircle(robots[i], d, layout.Radius, p.A, p.Radius)
                                 : SweepDiscToSegment(robots[i], d, layout.Radius, p.A, p.B));
      for (std::size_t j = 0; j < robots.size(); ++j)
        if (j != i)
          expected = std::min(
              expected, SweepDiscToCircle(robots[i], d, layout.Radius, robots[j], layout.Radius));
      // A contact beyond the end of the move is none. With d as the whole move, 0.25 means contact
      // after a quarter of it.
      if (expected > 1.0) expected = kNoHit;
      g.MoveRobot(i, robots[i]);  // nothing gathered
      const double bare = g.SweepFraction(i, robots[i], d, MoveLength(d));
      g.GatherNear(i, robots[i], cells[i]);
      const double gathered = g.SweepFraction(i, robots[i], d, MoveLength(d));
      // Exact equality, not nearness: both ways must arrive at the very same double as the loop.
      ASSERT_EQ(bare, expected) << "move " << k;
      ASSERT_EQ(gathered, expected) << "move " << k;
      hits += expected <= 1.0 ? 1 : 0;
    }
    // Makes sure that enough moves met something for the comparison to mean anything.
    EXPECT_GT(hits, 100);
  }
}

}  // namespace
