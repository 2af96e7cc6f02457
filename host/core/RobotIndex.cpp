#include "RobotIndex.h"

#include <algorithm>
#include <cmath>

namespace {

// Most cells the robots' grid may have; larger rectangles get larger cells.
constexpr double kMaxRobotCells = 1.0e6;

}  // namespace

void CRobotIndex::Build(CVec2 lo, CVec2 hi, double cellSize, double radius) {
  Radius = radius;
  const double w = std::max(hi.X - lo.X, 0.0), h = std::max(hi.Z - lo.Z, 0.0);
  double cell = std::max({cellSize, 2.0 * radius, 1.0e-6});
  if (w * h / (cell * cell) > kMaxRobotCells) cell = std::sqrt(w * h / kMaxRobotCells);
  Grid.Origin = lo;
  Grid.Cell = cell;
  Grid.CountX = std::max(1, static_cast<int>(std::ceil(w / cell)));
  Grid.CountZ = std::max(1, static_cast<int>(std::ceil(h / cell)));
  const std::size_t cells = static_cast<std::size_t>(Grid.CountX) * Grid.CountZ;
  Head.assign(cells, kNone);
  CellStamp.assign(cells, 0);
  Next.clear();
  Prev.clear();
  CellOfRobot.clear();
  RobotStamp.clear();
  OutsideHead = kNone;
  Query = 0;
}

std::uint32_t CRobotIndex::CellOf(CVec2 c) const {
  const double x0 = Grid.Origin.X, z0 = Grid.Origin.Z;
  const double x1 = x0 + Grid.CountX * Grid.Cell, z1 = z0 + Grid.CountZ * Grid.Cell;
  // Not-a-number centres fail these tests too and go to the outside list.
  if (!(c.X - Radius >= x0 && c.X + Radius <= x1 && c.Z - Radius >= z0 && c.Z + Radius <= z1))
    return kOutside;
  return static_cast<std::uint32_t>(Grid.CellZ(c.Z) * Grid.CountX + Grid.CellX(c.X));
}

void CRobotIndex::Link(std::uint32_t id, std::uint32_t cell) {
  std::uint32_t& head = HeadOf(cell);
  CellOfRobot[id] = cell;
  Prev[id] = kNone;
  Next[id] = head;
  if (head != kNone) Prev[head] = id;
  head = id;
}

void CRobotIndex::Unlink(std::uint32_t id) {
  if (Prev[id] != kNone)
    Next[Prev[id]] = Next[id];
  else
    HeadOf(CellOfRobot[id]) = Next[id];
  if (Next[id] != kNone) Prev[Next[id]] = Prev[id];
}

void CRobotIndex::Add(CVec2 center) {
  const auto id = static_cast<std::uint32_t>(Next.size());
  Next.push_back(kNone);
  Prev.push_back(kNone);
  CellOfRobot.push_back(kNone);
  RobotStamp.push_back(0);
  Link(id, CellOf(center));
}

void CRobotIndex::Move(std::uint32_t id, CVec2 center) {
  const std::uint32_t cell = CellOf(center);
  if (cell == CellOfRobot[id]) return;
  Unlink(id);
  Link(id, cell);
}

void CRobotIndex::NewQuery() {
  if (++Query == 0) {
    std::fill(RobotStamp.begin(), RobotStamp.end(), 0);
    std::fill(CellStamp.begin(), CellStamp.end(), 0);
    Query = 1;
  }
}
