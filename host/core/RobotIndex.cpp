#include "RobotIndex.h"

#include <algorithm>
#include <cmath>

namespace {

// Most cells the robots' grid may have; larger rectangles get larger cells.
constexpr double kMaxRobotCells = 1.0e6;

}  // namespace

void CRobotIndex::Build(CVec2 lo, CVec2 hi, double cellSize, double radius) {
  const double w = std::max(hi.X - lo.X, 0.0), h = std::max(hi.Z - lo.Z, 0.0);
  double cell = std::max({cellSize, 2.5 * radius, 1.0e-6});
  if (w * h / (cell * cell) > kMaxRobotCells) cell = std::sqrt(w * h / kMaxRobotCells);
  // Widened so that a point on a cell's edge, which a walk may count to
  // either side, is in the cells of every disc it lies in.
  Radius = radius + cell * 1.0e-6;
  Grid.Origin = lo;
  Grid.Cell = cell;
  InvCell = 1.0 / cell;
  Grid.CountX = std::max(1, static_cast<int>(std::ceil(w / cell)));
  Grid.CountZ = std::max(1, static_cast<int>(std::ceil(h / cell)));
  Head.assign(static_cast<std::size_t>(Grid.CountX) * Grid.CountZ, kNone);
  Next.clear();
  Prev.clear();
  NodeCell.clear();
  Cells.clear();
  Low.clear();
  High.clear();
  Stamp.clear();
  OutsideHead = kNone;
  Query = 0;
  Centers.clear();
  NeighboursValid = false;
}

std::array<int, 4> CRobotIndex::CellsOf(CVec2 c) const {
  const double x0 = Grid.Origin.X, z0 = Grid.Origin.Z;
  const double x1 = x0 + Grid.CountX * Grid.Cell, z1 = z0 + Grid.CountZ * Grid.Cell;
  // Not-a-number centres fail these tests too and go to the outside list.
  if (!(c.X - Radius >= x0 && c.X + Radius <= x1 && c.Z - Radius >= z0 && c.Z + Radius <= z1))
    return {-1, 0, 0, 0};
  // Multiplied by the cell's reciprocal rather than divided by the cell:
  // the quotient is then a few roundings off (below 1e-9 of a cell with at
  // most 1e6 cells a side), far inside the millionth of a cell the radius is
  // widened by, so the cells still hold every point of the disc.
  auto cell = [this](double offset, int count) {
    const double f = std::floor(offset * InvCell);
    return f <= 0.0 ? 0 : f >= count - 1 ? count - 1 : static_cast<int>(f);
  };
  return {cell(c.X - Radius - x0, Grid.CountX), cell(c.Z - Radius - z0, Grid.CountZ),
          cell(c.X + Radius - x0, Grid.CountX), cell(c.Z + Radius - z0, Grid.CountZ)};
}

void CRobotIndex::SetCells(std::uint32_t id, CVec2 c, const std::array<int, 4>& cells) {
  // CellsOf is monotone in each coordinate of the centre (each step is: a
  // sum, a product by the positive reciprocal, floor, the clamp; the test of
  // lying inside the grid holds from a bound on), and its x cells depend on
  // x alone, its z cells on z alone: every centre of a box whose two extreme
  // corners give these cells gives them too. The box is tried up to just
  // short of the next cell borders the disc's sides meet and kept only if
  // its corners give the same cells; else it holds the centre alone.
  Cells[id] = cells;
  Low[id] = High[id] = c;
  if (cells[0] < 0) return;
  const double step = Grid.Cell * 1.0e-6;
  auto border = [&](double origin, int cell) { return origin + cell * Grid.Cell; };
  const CVec2 o = Grid.Origin;
  const CVec2 low{std::max(border(o.X, cells[0]) + Radius, border(o.X, cells[2]) - Radius) + step,
                  std::max(border(o.Z, cells[1]) + Radius, border(o.Z, cells[3]) - Radius) + step};
  const CVec2 high{
      std::min(border(o.X, cells[0] + 1) + Radius, border(o.X, cells[2] + 1) - Radius) - step,
      std::min(border(o.Z, cells[1] + 1) + Radius, border(o.Z, cells[3] + 1) - Radius) - step};
  if (low.X <= c.X && c.X <= high.X && low.Z <= c.Z && c.Z <= high.Z && CellsOf(low) == cells &&
      CellsOf(high) == cells)
    Low[id] = low, High[id] = high;
}

void CRobotIndex::Link(std::uint32_t node, std::uint32_t cell) {
  std::uint32_t& head = HeadOf(cell);
  NodeCell[node] = cell;
  Prev[node] = kNone;
  Next[node] = head;
  if (head != kNone) Prev[head] = node;
  head = node;
}

void CRobotIndex::Unlink(std::uint32_t node) {
  if (NodeCell[node] == kNone) return;
  if (Prev[node] != kNone)
    Next[Prev[node]] = Next[node];
  else
    HeadOf(NodeCell[node]) = Next[node];
  if (Next[node] != kNone) Prev[Next[node]] = Prev[node];
  NodeCell[node] = kNone;
}

void CRobotIndex::Place(std::uint32_t id) {
  const std::array<int, 4>& b = Cells[id];
  const std::uint32_t first = id * kSlots;
  if (b[0] < 0) {
    Link(first, kOutside);
    return;
  }
  std::uint32_t node = first;
  for (int cz = b[1]; cz <= b[3]; ++cz)
    for (int cx = b[0]; cx <= b[2]; ++cx)
      Link(node++, static_cast<std::uint32_t>(cz * Grid.CountX + cx));
}

void CRobotIndex::Add(CVec2 center) {
  const auto id = static_cast<std::uint32_t>(Cells.size());
  Next.resize(Next.size() + kSlots, kNone);
  Prev.resize(Prev.size() + kSlots, kNone);
  NodeCell.resize(NodeCell.size() + kSlots, kNone);
  Stamp.push_back(0);
  Centers.push_back(center);
  NeighboursValid = false;
  NeighboursMade = false;  // lists undone by a new robot say nothing of the moves
  Cells.emplace_back();
  Low.emplace_back();
  High.emplace_back();
  SetCells(id, center, CellsOf(center));
  Place(id);
}

// The point given by reference: passed in two registers and read back as
// one, it costs a stalled load.
void CRobotIndex::Move(std::uint32_t id, const CVec2& center) {
  Centers[id] = center;
  if (NeighboursValid) {
    // More than a quarter of the skin (or not a number): the lists are made again.
    const CVec2 d = center - Anchors[id];
    if (!(Dot(d, d) <= 0.0625 * Skin * Skin)) NeighboursValid = false;
  }
  // Within the box of centres known to give its cells, they stay.
  const CVec2 low = Low[id], high = High[id];
  if (center.X >= low.X && center.X <= high.X && center.Z >= low.Z && center.Z <= high.Z) return;
  const std::array<int, 4> cells = CellsOf(center);
  const bool same = cells == Cells[id];
  SetCells(id, center, cells);
  if (same) return;
  for (std::uint32_t k = 0; k < kSlots; ++k) Unlink(id * kSlots + k);
  Place(id);
}

void CRobotIndex::NewQuery() {
  if (++Query == 0) {
    std::fill(Stamp.begin(), Stamp.end(), 0);
    Query = 1;
  }
}

void CRobotIndex::KeepNeighbours(double reach, double skin) {
  NeighbourReach = reach;
  Skin = FirstSkin = skin;
  NeighboursValid = false;
  NeighboursMade = false;
}

void CRobotIndex::MakeNeighbours() {
  // Each robot now within NeighbourReach of another (as its caller computes
  // the distance, a few roundings off) moved at most a quarter of the skin
  // from its anchor, as the other did, so their anchors lie within
  // NeighbourReach + Skin / 2 of each other: the lists take them with room
  // to spare.
  if (NeighboursMade && NeighbourQueries < Centers.size())
    Skin = std::min(2.0 * Skin, 4.0 * NeighbourReach);
  else if (NeighboursMade && NeighbourQueries >= 4 * Centers.size())
    Skin = std::max(0.5 * Skin, FirstSkin);
  NeighboursMade = true;
  NeighbourQueries = 0;
  Anchors = Centers;
  First.assign(Centers.size() + 1, 0);
  Neighbours.clear();
  const double reach = NeighbourReach + Skin;
  const double limit = reach * (1.0 + 1.0e-6);
  for (std::uint32_t id = 0; id < Centers.size(); ++id) {
    First[id] = static_cast<std::uint32_t>(Neighbours.size());
    const CVec2 c = Centers[id];
    VisitNear(c, reach, [&](std::uint32_t other) {
      const CVec2 d = Centers[other] - c;
      // Not-a-number distances are kept: the caller's test decides for them.
      if (other != id && !(Dot(d, d) >= limit * limit)) Neighbours.push_back(other);
    });
  }
  First[Centers.size()] = static_cast<std::uint32_t>(Neighbours.size());
  NeighboursValid = true;
}
