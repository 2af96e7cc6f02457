/*
 * Flattens a world's obstacles into primitives and lists each one in the grid cells it may touch,
 * so that queries read only nearby lists. Build sizes the grid, finds every item's cells and packs
 * them into CellItems, with CellStart marking where each cell's part begins. A query opens with
 * NewQuery, and its number in Stamp keeps an item listed in several cells from being reported
 * twice. Queries therefore write to the index, even though they leave its obstacles as they are.
 */
#include "ObstacleIndex.h"

#include <algorithm>
#include <cmath>

#include "Raycast.h"

namespace {

// Most cells the grid may have; larger worlds get larger cells.
constexpr double kMaxCells = 4.0e6;

}  // namespace

std::vector<CPrimitive> WorldPrimitives(const CWorld& world) {
  std::vector<CPrimitive> out;
  const std::vector<CWall> border = ArenaWalls(world.Arena);
  out.reserve(border.size() + world.Walls.size() + 4 * world.Boxes.size() + world.Cylinders.size());
  // Border walls are numbered after the world's own: with 3 walls the first border wall gets
  // Source 3, so the two can be told apart.
  for (std::size_t i = 0; i < border.size(); ++i)
    out.push_back({border[i].From, border[i].To, 0.0, false, EObstacleKind::Wall,
                   static_cast<std::uint32_t>(world.Walls.size() + i)});
  for (std::size_t i = 0; i < world.Walls.size(); ++i)
    out.push_back({world.Walls[i].From, world.Walls[i].To, 0.0, false, EObstacleKind::Wall,
                   static_cast<std::uint32_t>(i)});
  for (std::size_t i = 0; i < world.Boxes.size(); ++i) {
    CVec2 c[4];
    BoxCorners(world.Boxes[i], c);
    for (int k = 0; k < 4; ++k)
      out.push_back(
          {c[k], c[(k + 1) % 4], 0.0, false, EObstacleKind::Box, static_cast<std::uint32_t>(i)});
  }
  for (std::size_t i = 0; i < world.Cylinders.size(); ++i)
    out.push_back({world.Cylinders[i].Center, world.Cylinders[i].Center, world.Cylinders[i].Radius,
                   true, EObstacleKind::Cylinder, static_cast<std::uint32_t>(i)});
  return out;
}

void CObstacleIndex::Build(std::vector<CPrimitive> primitives, double margin, double cellSize) {
  Items = std::move(primitives);
  Stamp.assign(Items.size(), 0);
  // NewQuery raises this to 1 before the first look-up, so a zero stamp never reads as already
  // seen.
  Query = 0;
  CVec2 lo{0.0, 0.0}, hi{0.0, 0.0};
  for (std::size_t i = 0; i < Items.size(); ++i) {
    const CPrimitive& p = Items[i];
    const double r = p.Radius + margin;
    const CVec2 a{std::min(p.A.X, p.B.X) - r, std::min(p.A.Z, p.B.Z) - r};
    const CVec2 b{std::max(p.A.X, p.B.X) + r, std::max(p.A.Z, p.B.Z) + r};
    // The first item replaces the zero box, which would otherwise stretch the grid to the world's
    // origin.
    if (i == 0) lo = a, hi = b;
    lo = {std::min(lo.X, a.X), std::min(lo.Z, a.Z)};
    hi = {std::max(hi.X, b.X), std::max(hi.Z, b.Z)};
  }
  Grid.Cell = cellSize > 0.0 ? cellSize : 1.0;
  const double area = (hi.X - lo.X) * (hi.Z - lo.Z);
  // An area of 16 million with cells of 1 gives sqrt(16e6 / 4e6) = 2, a quarter of the cells.
  if (area / (Grid.Cell * Grid.Cell) > kMaxCells) Grid.Cell = std::sqrt(area / kMaxCells);
  Grid.Origin = lo;
  Grid.CountX = std::max(1, static_cast<int>(std::ceil((hi.X - lo.X) / Grid.Cell)));
  Grid.CountZ = std::max(1, static_cast<int>(std::ceil((hi.Z - lo.Z) / Grid.Cell)));

  // Each primitive's cells: a circle's box; a segment's cells along its
  // line and their neighbours within the margin (a long diagonal wall
  // touches few of the cells in its box). They are listed item after item,
  // then sorted into the cells' lists, 4 bytes an entry.
  std::vector<std::uint32_t> cellsOf;  // every item's cells, item after item
  std::vector<std::uint32_t> firstOf(Items.size() + 1, 0);
  cellsOf.reserve(4 * Items.size() + 64);
  const double halfDiagonal = Grid.Cell * 0.7071067811865476;
  for (std::size_t i = 0; i < Items.size(); ++i) {
    const CPrimitive& p = Items[i];
    const double r = p.Radius + margin;
    const std::size_t first = cellsOf.size();
    firstOf[i] = static_cast<std::uint32_t>(first);
    if (p.IsCircle) {
      const int x0 = Grid.CellX(p.A.X - r), x1 = Grid.CellX(p.A.X + r);
      const int z0 = Grid.CellZ(p.A.Z - r), z1 = Grid.CellZ(p.A.Z + r);
      for (int cz = z0; cz <= z1; ++cz)
        for (int cx = x0; cx <= x1; ++cx)
          cellsOf.push_back(static_cast<std::uint32_t>(cz * Grid.CountX + cx));
    } else {
      // Cells to look at on each side of the line: a margin of 0.3 with cells of 0.25 gives 2.
      const int k = static_cast<int>(std::ceil(r / Grid.Cell));
      Grid.Walk(p.A, p.B, [&](int cx, int cz) {
        for (int dz = -k; dz <= k; ++dz) {
          for (int dx = -k; dx <= k; ++dx) {
            const int x = cx + dx, z = cz + dz;
            if (x < 0 || z < 0 || x >= Grid.CountX || z >= Grid.CountZ) continue;
            const CVec2 mid{Grid.Origin.X + (x + 0.5) * Grid.Cell,
                            Grid.Origin.Z + (z + 0.5) * Grid.Cell};
            // A cell's corners lie half a diagonal from its middle, so a cell farther off than
            // this can't reach the widened segment.
            if (DistanceToSegment(mid, p.A, p.B) > r + halfDiagonal) continue;
            cellsOf.push_back(static_cast<std::uint32_t>(z * Grid.CountX + x));
          }
        }
        return false;
      });
      // Neighbourhoods of successive cells overlap, so this item's tail is sorted and its repeats
      // dropped; earlier items' entries stay put, as firstOf needs.
      const auto begin = cellsOf.begin() + static_cast<std::ptrdiff_t>(first);
      std::sort(begin, cellsOf.end());
      cellsOf.erase(std::unique(begin, cellsOf.end()), cellsOf.end());
    }
  }
  firstOf[Items.size()] = static_cast<std::uint32_t>(cellsOf.size());
  const std::size_t cells =
      static_cast<std::size_t>(Grid.CountX) * static_cast<std::size_t>(Grid.CountZ);
  CellStart.assign(cells + 1, 0);
  // Counts go one slot up so that the running sum turns them into starts: cells with 2, 0 and 3
  // items give 0, 2, 2, 5.
  for (std::uint32_t c : cellsOf) ++CellStart[c + 1];
  for (std::size_t c = 0; c < cells; ++c) CellStart[c + 1] += CellStart[c];
  // Items in index order within each cell; CellStart[c] serves as cell c's
  // fill point and ends at cell c + 1's start, so it moves back one after.
  CellItems.assign(cellsOf.size(), 0);
  for (std::size_t i = 0; i < Items.size(); ++i)
    for (std::uint32_t k = firstOf[i]; k < firstOf[i + 1]; ++k)
      CellItems[CellStart[cellsOf[k]]++] = static_cast<std::uint32_t>(i);
  // Filling leaves 2, 2, 5, 5 in that case; moving from the top down reads each value before it is
  // overwritten and gives 0, 2, 2, 5 again.
  for (std::size_t c = cells; c > 0; --c) CellStart[c] = CellStart[c - 1];
  CellStart[0] = 0;
}

void CObstacleIndex::NewQuery() {
  // When the 32-bit counter wraps to 0, old stamps could match a new number, so all are cleared
  // and counting restarts at 1.
  if (++Query == 0) {
    std::fill(Stamp.begin(), Stamp.end(), 0);
    Query = 1;
  }
}

std::array<int, 4> CObstacleIndex::CellsNear(CVec2 center, double reach) const {
  const double x0 = center.X - reach, x1 = center.X + reach;
  const double z0 = center.Z - reach, z1 = center.Z + reach;
  // Nothing to collect when the square lies wholly outside the grid.
  if (Items.empty() || x1 < Grid.Origin.X || z1 < Grid.Origin.Z ||
      x0 > Grid.Origin.X + Grid.CountX * Grid.Cell || z0 > Grid.Origin.Z + Grid.CountZ * Grid.Cell)
    return {-1, 0, 0, 0};
  return {Grid.CellX(x0), Grid.CellZ(z0), Grid.CellX(x1), Grid.CellZ(z1)};
}

// The cells must come from CellsNear on the current grid, as they index CellStart directly.
void CObstacleIndex::GatherCells(const std::array<int, 4>& cells, std::vector<std::uint32_t>& out) {
  out.clear();
  if (cells[0] < 0) return;
  NewQuery();
  auto collect = [&out](std::uint32_t id) {
    out.push_back(id);
    return false;
  };
  for (int cz = cells[1]; cz <= cells[3]; ++cz)
    for (int cx = cells[0]; cx <= cells[2]; ++cx) VisitCell(cx, cz, collect);
}

void CObstacleIndex::GatherNear(CVec2 center, double reach, std::vector<std::uint32_t>& out) {
  GatherCells(CellsNear(center, reach), out);
}

void CObstacleIndex::GatherAlong(CVec2 p0, CVec2 p1, std::vector<std::uint32_t>& out) {
  out.clear();
  // VisitAlong starts the query itself; returning false keeps it going to the segment's end.
  VisitAlong(p0, p1, [&out](std::uint32_t id) {
    out.push_back(id);
    return false;
  });
}
