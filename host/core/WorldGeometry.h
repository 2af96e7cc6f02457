// The world's geometry as the simulation asks it: the fixed obstacles and
// the robots' discs, each in a grid, and what a line of sight or a swept
// disc meets among them, and what lies within a robot's sensing reach.
// Robots are known by their index, in the order they were added.
#pragma once

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "ObstacleIndex.h"
#include "RobotIndex.h"
#include "SensorLayout.h"
#include "Vec2.h"
#include "World.h"

// A stopped body keeps this gap to what it touched, so that rounding never
// leaves it overlapping.
inline constexpr double kSkin = 1.0e-9;

// Length of a move, without overflow for huge components.
inline double MoveLength(CVec2 d) {
  const double l = Length(d);
  return std::isfinite(l) && l > 1.0e-150 ? l : std::hypot(d.X, d.Z);
}

// What the obstacles' cells around one robot listed when last gathered, kept
// from one gathering to the next.
struct CNearCells {
  bool Valid = false;
  std::array<int, 4> Cells{};
  std::vector<std::uint32_t> Items;
  // Centres known to give the same cells: a box whose corners were tried.
  CVec2 Low, High;
  // For each item, when it lay out of reach: a move from `From` shorter
  // than `Budget` (in |dx| + |dz|) leaves it out of reach; else -1.
  std::vector<CVec2> From;
  std::vector<double> Budget;
};

// What last stood in the way of one robot's line of sight: tried first next
// time (the answer is the same in any order).
struct CSightCache {
  std::uint32_t Robot = 0xffffffffu;  // another robot, or none
  std::uint32_t Item = 0xffffffffu;   // an obstacle, or none
};

class CWorldGeometry {
 public:
  // The obstacles of `world`, for robots of the layout's radius and range.
  CWorldGeometry(const CWorld& world, const CSensorLayout& layout);

  // The next robot (index RobotCount()) at `center`.
  void AddRobot(const CVec2& center);
  // Robot `robot` now stands at `center`; what was gathered is forgotten.
  void MoveRobot(std::uint32_t robot, const CVec2& center) {
    Centers[robot] = center;
    if (Crowded()) Crowd.Move(robot, center);
    NearOf = kNobody;
  }
  std::size_t RobotCount() const { return Centers.size(); }
  const CVec2& RobotCenter(std::uint32_t robot) const { return Centers[robot]; }
  // Gathers the robots near one through the grid, with no neighbour lists
  // (CRobotIndex::DropNeighbours): the same robots.
  void DropNeighbourLists() { Crowd.DropNeighbours(); }

  // Gathers what lies within sensing reach (radius + range) of robot
  // `robot` at `center`: the obstacles a ray from its rim may meet and the
  // other robots whose disc it may meet, kept until a robot
  // moves. `cells` is that robot's, kept between calls.
  void GatherNear(std::uint32_t robot, const CVec2& center, CNearCells& cells);
  std::span<const std::uint32_t> NearItems() const { return Near; }
  std::span<const CVec2> NearRobots() const { return {NearCenters.data(), NearCount}; }

  // Whether an obstacle or another robot lies between robot `robot`'s
  // centre and p.
  bool Occluded(std::uint32_t robot, const CVec2& center, const CVec2& p, CSightCache& sight);
  // Fraction of the world displacement d (of length MoveLength(d)) that
  // robot `robot` at `center` can travel before a contact, or kNoHit when
  // none within the whole move.
  double SweepFraction(std::uint32_t robot, const CVec2& center, const CVec2& d, double length);

  const CObstacleIndex& Obstacles() const { return Index; }
  const std::vector<CPrimitive>& Primitives() const { return Index.Primitives(); }
  // Primitive id's b - a and its length.
  const CVec2& Edge(std::uint32_t id) const { return Edges[id]; }
  double EdgeLength(std::uint32_t id) const { return EdgeLengths[id]; }
  // A bound on the size of every primitive's coordinates.
  double Magnitude() const { return Size; }

  // Frees both grids once no query follows.
  void ReleaseIndexes() {
    Index = CObstacleIndex();
    Crowd = CRobotIndex();
  }

 private:
  static constexpr std::uint32_t kNobody = 0xffffffffu;
  // Up to this many robots, the robots' grid is not used.
  static constexpr std::size_t kCrowd = 8;

  bool Crowded() const { return Centers.size() > kCrowd; }
  bool SameCells(CNearCells& g, const CVec2& c, double reach) const;
  inline void GatherItems(const CVec2& center, CNearCells& cells);
  inline void GatherRobots(std::uint32_t robot, const CVec2& center);
  inline bool HidesFew(const CVec2& center, const CVec2& d, CSightCache& sight) const;

  double Radius;
  double Range;
  CObstacleIndex Index;
  CRobotIndex Crowd;           // the robots' centres, used once there are many
  std::vector<CVec2> Centers;  // each robot's centre
  std::vector<CVec2> Edges;
  std::vector<double> EdgeLengths;
  double Size = 0.0;
  // The primitives, segments and circles apart, for the line of sight in a
  // small world: each segment's a and b - a side by side, padded to an even
  // count.
  struct CSegmentEdge {
    CVec2 A;
    CVec2 E;  // b - a
    std::uint32_t Id;
  };
  std::vector<CSegmentEdge> FewSegments;
  struct CLines {
    std::vector<double> AX, AZ, EX, EZ;
  } FewLines;
  std::vector<std::uint32_t> FewCircles;
  // What GatherNear found, and for which robot (kNobody once any moved).
  std::uint32_t NearOf = kNobody;
  std::vector<std::uint32_t> Near;
  // The other robots' centres and indices: the first NearCount (room for
  // every robot).
  std::vector<CVec2> NearCenters;
  std::vector<std::uint32_t> NearIds;
  std::size_t NearCount = 0;
};
