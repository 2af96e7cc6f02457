/*
 * Turns boxes and arenas into the points and segments that geometry tests work on.
 */
#include "World.h"

void BoxCorners(const CBox& box, CVec2 corners[4]) {
  const CRotation r = CRotation::FromDegrees(box.Angle);
  const double hx = box.Size.X * 0.5;
  const double hz = box.Size.Z * 0.5;
  const CVec2 local[4] = {{-hx, -hz}, {hx, -hz}, {hx, hz}, {-hx, hz}};
  // Rotates about the box's own centre first, then moves it into the world.
  for (int i = 0; i < 4; ++i) corners[i] = box.Center + r.Apply(local[i]);
}

std::vector<CWall> ArenaWalls(const CArena& arena) {
  if (!arena.Walled) return {};
  const double x0 = arena.Center.X - arena.Size.X * 0.5;
  const double x1 = arena.Center.X + arena.Size.X * 0.5;
  const double z0 = arena.Center.Z - arena.Size.Z * 0.5;
  const double z1 = arena.Center.Z + arena.Size.Z * 0.5;
  // Each wall starts where the one before ends, closing the loop; an arena without walls gives an
  // empty list.
  return {{{x0, z0}, {x1, z0}}, {{x1, z0}, {x1, z1}}, {{x1, z1}, {x0, z1}}, {{x0, z1}, {x0, z0}}};
}
