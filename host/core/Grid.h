// A uniform grid over a rectangle of the ground plane: the cell a point falls
// in (points outside fall in the nearest border cell) and the cells a
// segment passes through.
#pragma once

#include <algorithm>
#include <cmath>
#include <limits>

#include "Vec2.h"

struct CGrid {
  CVec2 Origin;
  double Cell = 1.0;
  int CountX = 0;
  int CountZ = 0;

  int CellX(double x) const {
    const double c = std::floor((x - Origin.X) / Cell);
    return c <= 0.0 ? 0 : c >= CountX - 1 ? CountX - 1 : static_cast<int>(c);
  }
  int CellZ(double z) const {
    const double c = std::floor((z - Origin.Z) / Cell);
    return c <= 0.0 ? 0 : c >= CountZ - 1 ? CountZ - 1 : static_cast<int>(c);
  }
  bool Contains(int cx, int cz) const { return cx >= 0 && cz >= 0 && cx < CountX && cz < CountZ; }

  // Calls onCell(cx, cz) for each cell that segment p0-p1 passes through
  // within the grid's rectangle, from p0 on, until it returns true; returns
  // whether one did.
  template <class F>
  bool Walk(CVec2 p0, CVec2 p1, F&& onCell) const;
};

template <class F>
bool CGrid::Walk(CVec2 p0, CVec2 p1, F&& onCell) const {
  // Clip the segment to the grid's rectangle (slab method). With both ends
  // in it the clip gives exactly t0 = 0 and t1 = 1 (each ratio's rounded
  // numerator is at least the rounded move, by monotone rounding), so it is
  // left out.
  const CVec2 d = p1 - p0;
  double t0 = 0.0, t1 = 1.0;
  const double lo[2] = {Origin.X, Origin.Z};
  const double hi[2] = {Origin.X + CountX * Cell, Origin.Z + CountZ * Cell};
  const double s[2] = {p0.X, p0.Z};
  const double v[2] = {d.X, d.Z};
  const bool inside = p0.X >= lo[0] && p0.X <= hi[0] && p0.Z >= lo[1] && p0.Z <= hi[1] &&
                      p1.X >= lo[0] && p1.X <= hi[0] && p1.Z >= lo[1] && p1.Z <= hi[1];
  for (int k = 0; k < 2 && !inside; ++k) {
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
