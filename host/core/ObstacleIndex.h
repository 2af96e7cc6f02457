// The world's fixed obstacles as primitives (segments and circles) in a
// uniform grid, so that a query costs what lies near it, not the whole world.
// Each primitive is listed in every cell that its outline, widened by a
// margin (the robots' radius), touches.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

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
  double CellSize() const { return Cell; }

  // Indices of the primitives listed in the cells that the square of
  // half-size `reach` around `center` touches, each once, in index order of
  // first appearance.
  void GatherNear(CVec2 center, double reach, std::vector<std::uint32_t>& out);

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
  // Calls onCell(cx, cz) for each cell that segment p0-p1 passes through,
  // from p0 on, until it returns true; returns whether one did.
  template <class F>
  bool WalkCells(CVec2 p0, CVec2 p1, F&& onCell) const;
  template <class F>
  bool VisitCell(int cx, int cz, F& visit) {
    const std::size_t c = static_cast<std::size_t>(cz) * CountX + cx;
    for (std::uint32_t k = CellStart[c]; k < CellStart[c + 1]; ++k)
      if (Mark(CellItems[k]) && visit(CellItems[k])) return true;
    return false;
  }
  int CellX(double x) const {
    const double c = std::floor((x - Origin.X) / Cell);
    return c <= 0.0 ? 0 : c >= CountX - 1 ? CountX - 1 : static_cast<int>(c);
  }
  int CellZ(double z) const {
    const double c = std::floor((z - Origin.Z) / Cell);
    return c <= 0.0 ? 0 : c >= CountZ - 1 ? CountZ - 1 : static_cast<int>(c);
  }

  std::vector<CPrimitive> Items;
  CVec2 Origin;
  double Cell = 1.0;
  int CountX = 0;
  int CountZ = 0;
  std::vector<std::uint32_t> CellStart;  // CountX * CountZ + 1 offsets into CellItems
  std::vector<std::uint32_t> CellItems;
  std::vector<std::uint32_t> Stamp;  // last query that collected each primitive
  std::uint32_t Query = 0;
};

template <class F>
bool CObstacleIndex::VisitAlong(CVec2 p0, CVec2 p1, F&& visit) {
  if (Items.empty()) return false;
  NewQuery();
  return WalkCells(p0, p1, [&](int cx, int cz) { return VisitCell(cx, cz, visit); });
}

template <class F>
bool CObstacleIndex::WalkCells(CVec2 p0, CVec2 p1, F&& onCell) const {
  // Clip the segment to the grid's rectangle (slab method).
  const CVec2 d = p1 - p0;
  double t0 = 0.0, t1 = 1.0;
  const double lo[2] = {Origin.X, Origin.Z};
  const double hi[2] = {Origin.X + CountX * Cell, Origin.Z + CountZ * Cell};
  const double s[2] = {p0.X, p0.Z};
  const double v[2] = {d.X, d.Z};
  for (int k = 0; k < 2; ++k) {
    if (v[k] == 0.0) {
      if (s[k] < lo[k] || s[k] > hi[k]) return false;
      continue;
    }
    double a = (lo[k] - s[k]) / v[k], b = (hi[k] - s[k]) / v[k];
    if (a > b) std::swap(a, b);
    t0 = std::max(t0, a);
    t1 = std::min(t1, b);
    if (t0 > t1) return false;
  }
  // Walk the cells from t0 to t1 (Amanatides and Woo).
  const CVec2 start = p0 + d * t0;
  int cx = CellX(start.X), cz = CellZ(start.Z);
  const int endX = CellX(p0.X + d.X * t1), endZ = CellZ(p0.Z + d.Z * t1);
  const int stepX = d.X > 0.0 ? 1 : -1, stepZ = d.Z > 0.0 ? 1 : -1;
  const double inf = std::numeric_limits<double>::infinity();
  const double deltaX = d.X != 0.0 ? Cell / std::fabs(d.X) : inf;
  const double deltaZ = d.Z != 0.0 ? Cell / std::fabs(d.Z) : inf;
  const double edgeX = Origin.X + (cx + (stepX > 0 ? 1 : 0)) * Cell;
  const double edgeZ = Origin.Z + (cz + (stepZ > 0 ? 1 : 0)) * Cell;
  double nextX = d.X != 0.0 ? (edgeX - p0.X) / d.X : inf;
  double nextZ = d.Z != 0.0 ? (edgeZ - p0.Z) / d.Z : inf;
  const int maxSteps = CountX + CountZ + 2;
  for (int n = 0; n < maxSteps; ++n) {
    if (onCell(cx, cz)) return true;
    if (cx == endX && cz == endZ) break;
    if (nextX < nextZ) {
      if (nextX > t1) break;
      cx += stepX;
      nextX += deltaX;
    } else {
      if (nextZ > t1) break;
      cz += stepZ;
      nextZ += deltaZ;
    }
    if (cx < 0 || cz < 0 || cx >= CountX || cz >= CountZ) break;
  }
  return false;
}
