/*
 * Maps each position to a grid cell by its offset from the lower corner and counts it there, or in
 * a separate total when it falls outside.
 */
#include "VisitMap.h"

#include <cmath>
#include <limits>

CVisitMap::CVisitMap(double x0, double z0, double x1, double z1, int columns, int rows)
    : Left(x0),
      Bottom(z0),
      Width((x1 - x0) / columns),
      Depth((z1 - z0) / rows),
      Cols(columns),
      RowCount(rows),
      Cells(static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows), 0) {}

void CVisitMap::Record(const CSimulation& sim) {
  for (std::size_t i = 0; i < sim.RobotCount(); ++i) Add(sim.Robot(i).Center);
}

void CVisitMap::Add(CVec2 p) {
  // floor, unlike a cast, sends -0.3 to -1, so a point just left of the grid does not land in
  // column 0.
  const double c = std::floor((p.X - Left) / Width), r = std::floor((p.Z - Bottom) / Depth);
  // Also false for a position that is not a number.
  if (!(c >= 0.0 && c < Cols && r >= 0.0 && r < RowCount)) {
    ++Away;
    return;
  }
  // Cells are stored row by row, as Count reads them.
  std::uint32_t& cell = Cells[static_cast<std::size_t>(r) * static_cast<std::size_t>(Cols) +
                              static_cast<std::size_t>(c)];
  if (cell == std::numeric_limits<std::uint32_t>::max()) return;  // saturates
  ++cell;
  if (cell > Highest) Highest = cell;
}
