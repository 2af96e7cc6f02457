// The world's fixed obstacles as primitives (segments and circles) in a
// uniform grid, so that a query costs what lies near it, not the whole world.
// Each primitive is listed in every cell that its outline, widened by a
// margin (the robots' radius), touches.
#pragma once

#include <cstdint>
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

 private:
  bool Mark(std::uint32_t item);
  void AddCell(int cx, int cz, std::vector<std::uint32_t>& out);
  int CellX(double x) const;
  int CellZ(double z) const;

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
