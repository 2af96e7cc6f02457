// The robots in a uniform grid kept up to date as they move, so that the
// robots near a point or along a segment cost what lies there, not the
// whole crowd. Each robot is listed in every cell its disc (a little
// widened) overlaps, at most four as cells are wider than a robot; a robot
// whose disc reaches beyond the grid's rectangle is kept in a list of its
// own that every query visits.
//
// Each robot's neighbours (the others within a fixed reach) are also kept
// as lists, made for a reach widened by a skin and made again only once a
// robot has moved more than a quarter of the skin since: two robots that
// are now within the reach were within reach + skin then. Lists that last
// fewer queries than there are robots (undone by a move) are made next
// time with twice the skin, up to four reaches, so that robots moving far
// between ticks do not have them made for every query; lists lasting four
// times as long go back towards the first skin.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "Grid.h"
#include "Vec2.h"

class CRobotIndex {
 public:
  // A grid over the rectangle lo-hi for robots of the given radius, with
  // cells of about cellSize and wider than two radii; forgets all robots.
  void Build(CVec2 lo, CVec2 hi, double cellSize, double radius);

  // Lists the next robot (ids 0, 1, 2 ... in the order they are added) at `center`.
  void Add(CVec2 center);
  // Moves robot `id` to `center`.
  void Move(std::uint32_t id, const CVec2& center);

  // Keeps the neighbour lists for this reach and starting skin (both above 0).
  void KeepNeighbours(double reach, double skin);
  // Keeps none: VisitNeighbours looks through the grid each time. For a
  // copy that answers a share of the robots' queries, where making every
  // robot's list would cost more than it saves.
  void DropNeighbours() {
    NeighbourReach = -1.0;
    NeighboursValid = false;
  }
  // Calls visit(other) for each robot other than `id` whose centre may lie
  // within `reach` of robot id's centre (a superset); `reach` at most the
  // one given to KeepNeighbours.
  template <class F>
  void VisitNeighbours(std::uint32_t id, double reach, F&& visit);
  // The same robots as a list, when `reach` is at most the kept one (else
  // false): list holds them until a robot moves or is added.
  bool NeighbourList(std::uint32_t id, double reach, std::span<const std::uint32_t>& list);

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
  static constexpr std::uint32_t kSlots = 4;  // cells a robot can overlap

  // The cells a disc at `center` overlaps: x0, z0, x1, z1, or x0 = -1 when
  // it reaches beyond the grid.
  std::array<int, 4> CellsOf(CVec2 center) const;
  std::uint32_t& HeadOf(std::uint32_t cell) { return cell == kOutside ? OutsideHead : Head[cell]; }
  void Link(std::uint32_t node, std::uint32_t cell);
  void Unlink(std::uint32_t node);
  void Place(std::uint32_t id);
  void NewQuery();
  void MakeNeighbours();
  template <class F>
  bool VisitList(std::uint32_t first, F& visit) {
    for (std::uint32_t node = first; node != kNone; node = Next[node]) {
      const std::uint32_t id = node / kSlots;
      if (Stamp[id] == Query) continue;
      Stamp[id] = Query;
      if (visit(id)) return true;
    }
    return false;
  }
  template <class F>
  bool VisitCell(int cx, int cz, F& visit) {
    return VisitList(Head[static_cast<std::size_t>(cz) * Grid.CountX + cx], visit);
  }

  CGrid Grid;
  double Radius = 0.0;                    // a robot's radius, a little widened
  double InvCell = 1.0;                   // 1 / the cell's size
  std::vector<std::uint32_t> Head;        // first node of each cell, or kNone
  std::vector<std::uint32_t> Next;        // per node (robot * kSlots + slot): next in its cell
  std::vector<std::uint32_t> Prev;        // previous node, or kNone when first
  std::vector<std::uint32_t> NodeCell;    // its cell, kOutside, or kNone when unused
  std::vector<std::array<int, 4>> Cells;  // each robot's cells as CellsOf gives them
  // Centres known to give each robot's cells: a box whose corners were tried.
  std::vector<CVec2> Low, High;
  // Cells[id] = cells, worked out at `center`, and the box of centres that give them.
  void SetCells(std::uint32_t id, CVec2 center, const std::array<int, 4>& cells);
  std::uint32_t OutsideHead = kNone;
  std::vector<std::uint32_t> Stamp;  // last query that visited each robot
  std::uint32_t Query = 0;
  std::vector<CVec2> Centers;  // each robot's centre
  // The neighbour lists: robot i's are Neighbours[First[i]] up to
  // Neighbours[First[i + 1]], made when the robots stood at Anchors.
  double NeighbourReach = 0.0;
  double Skin = 0.0;  // the skin the present lists were made with
  double FirstSkin = 0.0;
  bool NeighboursValid = false;
  bool NeighboursMade = false;
  std::size_t NeighbourQueries = 0;  // since the lists were made
  std::vector<CVec2> Anchors;
  std::vector<std::uint32_t> First;
  std::vector<std::uint32_t> Neighbours;
};

inline bool CRobotIndex::NeighbourList(std::uint32_t id, double reach,
                                       std::span<const std::uint32_t>& list) {
  if (!(reach <= NeighbourReach)) return false;
  if (!NeighboursValid) MakeNeighbours();
  ++NeighbourQueries;
  list = {Neighbours.data() + First[id], First[id + 1] - First[id]};
  return true;
}

template <class F>
void CRobotIndex::VisitNeighbours(std::uint32_t id, double reach, F&& visit) {
  std::span<const std::uint32_t> list;
  if (NeighbourList(id, reach, list)) {
    for (std::uint32_t other : list) visit(other);
    return;
  }
  VisitNear(Centers[id], reach, [&](std::uint32_t other) {
    if (other != id) visit(other);
  });
}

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
  // only the part of the segment the walk covers can meet them, in a cell
  // the walk visits, where they are listed.
  return Grid.Walk(p0, p1, [&](int cx, int cz) { return VisitCell(cx, cz, visit); });
}
