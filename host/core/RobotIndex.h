// The robots' centres in a uniform grid kept up to date as they move, so
// that the robots near a point or along a segment cost what lies there, not
// the whole crowd. Each robot is listed in the cell of its centre; a robot
// whose disc reaches beyond the grid's rectangle is kept in a list of its
// own that every query visits.
#pragma once

#include <cstdint>
#include <vector>

#include "Grid.h"
#include "Vec2.h"

class CRobotIndex {
 public:
  // A grid over the rectangle lo-hi for robots of the given radius, with
  // cells of about cellSize and at least two radii wide; forgets all robots.
  void Build(CVec2 lo, CVec2 hi, double cellSize, double radius);

  // Lists the next robot (ids 0, 1, 2 ... in the order they are added) at `center`.
  void Add(CVec2 center);
  // Moves robot `id` to `center`.
  void Move(std::uint32_t id, CVec2 center);

  // Calls visit(id) once for each robot whose centre may lie in the square of
  // half-size `reach` around `center` (a superset: callers test the distance).
  template <class F>
  void VisitNear(CVec2 center, double reach, F&& visit);
  // Calls visit(id) once for each robot whose disc may meet segment p0-p1
  // (a superset), until visit returns true; returns whether one did.
  template <class F>
  bool VisitAlong(CVec2 p0, CVec2 p1, F&& visit);

 private:
  static constexpr std::uint32_t kNone = 0xffffffffu;
  static constexpr std::uint32_t kOutside = 0xfffffffeu;

  std::uint32_t CellOf(CVec2 c) const;
  std::uint32_t& HeadOf(std::uint32_t cell) { return cell == kOutside ? OutsideHead : Head[cell]; }
  void Link(std::uint32_t id, std::uint32_t cell);
  void Unlink(std::uint32_t id);
  void NewQuery();
  bool MarkRobot(std::uint32_t id) {
    if (RobotStamp[id] == Query) return false;
    RobotStamp[id] = Query;
    return true;
  }
  template <class F>
  bool VisitList(std::uint32_t first, F& visit) {
    for (std::uint32_t id = first; id != kNone; id = Next[id])
      if (MarkRobot(id) && visit(id)) return true;
    return false;
  }
  template <class F>
  bool VisitCell(int cx, int cz, F& visit) {
    if (!Grid.Contains(cx, cz)) return false;
    const std::size_t c = static_cast<std::size_t>(cz) * Grid.CountX + cx;
    if (CellStamp[c] == Query) return false;
    CellStamp[c] = Query;
    return VisitList(Head[c], visit);
  }

  CGrid Grid;
  double Radius = 0.0;
  std::vector<std::uint32_t> Head;  // first robot of each cell, or kNone
  std::vector<std::uint32_t> Next;  // next robot of the same cell (or outside list), or kNone
  std::vector<std::uint32_t> Prev;  // previous one, or kNone when first
  std::vector<std::uint32_t> CellOfRobot;  // its cell, or kOutside
  std::uint32_t OutsideHead = kNone;
  std::vector<std::uint32_t> RobotStamp;  // last query that visited each robot
  std::vector<std::uint32_t> CellStamp;   // last query that visited each cell
  std::uint32_t Query = 0;
};

template <class F>
void CRobotIndex::VisitNear(CVec2 center, double reach, F&& visit) {
  NewQuery();
  auto all = [&visit](std::uint32_t id) {
    visit(id);
    return false;
  };
  VisitList(OutsideHead, all);
  const int x0 = Grid.CellX(center.X - reach), x1 = Grid.CellX(center.X + reach);
  const int z0 = Grid.CellZ(center.Z - reach), z1 = Grid.CellZ(center.Z + reach);
  for (int cz = z0; cz <= z1; ++cz)
    for (int cx = x0; cx <= x1; ++cx) VisitCell(cx, cz, all);
}

template <class F>
bool CRobotIndex::VisitAlong(CVec2 p0, CVec2 p1, F&& visit) {
  NewQuery();
  if (VisitList(OutsideHead, visit)) return true;
  // Robots in cells have their whole disc inside the grid's rectangle, so
  // only the part of the segment the walk covers can meet them, and a disc
  // that meets it has its centre at most a radius (half a cell) from a cell
  // of the walk: in that cell or a neighbour.
  return Grid.Walk(p0, p1, [&](int cx, int cz) {
    for (int dz = -1; dz <= 1; ++dz)
      for (int dx = -1; dx <= 1; ++dx)
        if (VisitCell(cx + dx, cz + dz, visit)) return true;
    return false;
  });
}
