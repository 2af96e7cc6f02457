// Where the robots have been over a whole run, in a fixed amount of memory:
// a grid over a rectangle of the world counting, cell by cell, the ticks a
// robot's centre spent there. The arena picture draws it as a faint density
// map under the last few runs, however long the run was.
#pragma once

#include <cstdint>
#include <vector>

#include "Simulation.h"

class CVisitMap {
 public:
  CVisitMap() = default;
  // A grid of `columns` x `rows` cells over x in [x0, x1), z in [z0, z1).
  CVisitMap(double x0, double z0, double x1, double z1, int columns, int rows);

  // Counts one tick in the cell of every robot's centre; positions outside
  // the rectangle are counted apart.
  void Record(const CSimulation& sim);
  void Add(CVec2 position);

  int Columns() const { return Cols; }
  int Rows() const { return RowCount; }
  double X0() const { return Left; }
  double Z0() const { return Bottom; }
  double CellWidth() const { return Width; }
  double CellDepth() const { return Depth; }
  // Ticks in cell (column, row); column 0 is at x0, row 0 at z0.
  std::uint32_t Count(int column, int row) const {
    return Cells[static_cast<std::size_t>(row) * static_cast<std::size_t>(Cols) +
                 static_cast<std::size_t>(column)];
  }
  std::uint32_t Most() const { return Highest; }
  std::uint64_t Outside() const { return Away; }
  bool Empty() const { return Highest == 0; }

 private:
  double Left = 0.0, Bottom = 0.0, Width = 1.0, Depth = 1.0;
  int Cols = 0, RowCount = 0;
  std::vector<std::uint32_t> Cells;
  std::uint32_t Highest = 0;
  std::uint64_t Away = 0;
};
