// The world's fixed obstacles as primitives (segments and circles) in a
// uniform grid, so that a query costs what lies near it, not the whole world.
// Each primitive is listed in every cell that its outline, widened by a
// margin (the robots' radius), touches.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

#include "Grid.h"
#include "Vec2.h"
#include "World.h"

enum class EObstacleKind : std::uint8_t { None, Wall, Box, Cylinder, Robot };

struct CPrimitive {
  CVec2 A;  // segment start, or circle centre
  CVec2 B;  // segment end
  double Radius = 0.0;
  bool IsCircle = false;
  EObstacleKind Kind = EObstacleKind::None;
  std::uint32_t Source = 0;  // index into the world's list of that kind
};

// Arena walls, walls, box edges and cylinders of a world, in that order.
std::vector<CPrimitive> WorldPrimitives(const CWorld& world);

class CObstacleIndex {
 public:
  // cellSize 0 picks one from the sensing reach; margin widens every entry.
  void Build(std::vector<CPrimitive> primitives, double margin, double cellSize);

  const std::vector<CPrimitive>& Primitives() const { return Items; }
  double CellSize() const { return Grid.Cell; }
  // The grid's rectangle and cells (at least one cell, also for no primitives).
  const CGrid& Cells() const { return Grid; }

  // Indices of the primitives listed in the cells that the square of
  // half-size `reach` around `center` touches, each once, in index order of
  // first appearance.
  void GatherNear(CVec2 center, double reach, std::vector<std::uint32_t>& out);
  // The same in two steps: the cells of the square (x0, z0, x1, z1, or
  // x0 = -1 for none), then what they list, so that a caller can keep the
  // list while the cells stay the same.
  std::array<int, 4> CellsNear(CVec2 center, double reach) const;
  void GatherCells(const std::array<int, 4>& cells, std::vector<std::uint32_t>& out);

  // Indices of the primitives listed in the cells that segment p0-p1 passes
  // through, each once.
  void GatherAlong(CVec2 p0, CVec2 p1, std::vector<std::uint32_t>& out);

  // Calls visit(index) for each primitive listed in the cells along p0-p1,
  // cell by cell from p0, each once; stops as soon as visit returns true.
  // Returns whether a visit stopped the walk.
  template <class F>
  bool VisitAlong(CVec2 p0, CVec2 p1, F&& visit);

 private:
  bool Mark(std::uint32_t item) {
    if (Stamp[item] == Query) return false;
    Stamp[item] = Query;
    return true;
  }
  void NewQuery();
  template <class F>
  bool VisitCell(int cx, int cz, F& visit) {
    const std::size_t c = static_cast<std::size_t>(cz) * Grid.CountX + cx;
    for (std::uint32_t k = CellStart[c]; k < CellStart[c + 1]; ++k)
      if (Mark(CellItems[k]) && visit(CellItems[k])) return true;
    return false;
  }

  std::vector<CPrimitive> Items;
  CGrid Grid;
  std::vector<std::uint32_t> CellStart;  // CountX * CountZ + 1 offsets into CellItems
  std::vector<std::uint32_t> CellItems;
  std::vector<std::uint32_t> Stamp;  // last query that collected each primitive
  std::uint32_t Query = 0;
};

template <class F>
bool CObstacleIndex::VisitAlong(CVec2 p0, CVec2 p1, F&& visit) {
  if (Items.empty()) return false;
  NewQuery();
  return Grid.Walk(p0, p1, [&](int cx, int cz) { return VisitCell(cx, cz, visit); });
}
