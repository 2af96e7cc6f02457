/*
 * Starts from the arena's own extent and widens it for whatever reaches past it, so walls or
 * robots placed outside the arena still lie within the picture and the visit map.
 */
#include "ArenaBounds.h"

#include <algorithm>

CWorldRect ArenaBounds(const CWorld& w) {
  double x0 = w.Arena.Center.X - w.Arena.Size.X * 0.5, x1 = w.Arena.Center.X + w.Arena.Size.X * 0.5;
  double z0 = w.Arena.Center.Z - w.Arena.Size.Z * 0.5, z1 = w.Arena.Center.Z + w.Arena.Size.Z * 0.5;
  auto grow = [&](CVec2 p, double r) {
    x0 = std::min(x0, p.X - r), x1 = std::max(x1, p.X + r);
    z0 = std::min(z0, p.Z - r), z1 = std::max(z1, p.Z + r);
  };
  for (const CWall& wall : w.Walls) grow(wall.From, 0), grow(wall.To, 0);
  for (const CBox& b : w.Boxes) {
    CVec2 c[4];
    BoxCorners(b, c);
    for (CVec2 p : c) grow(p, 0);
  }
  for (const CCylinder& c : w.Cylinders) grow(c.Center, c.Radius);
  for (const CLight& l : w.Lights) grow(l.Position, 0.3);
  for (const CRobotStart& r : w.Robots) grow(r.Position, w.Robot.Radius);
  // The longer side sets the border on all four sides: 10 by 4 gives 0.03 * 10 + 0.1 = 0.4, so
  // 10.8 by 4.8.
  const double border = 0.03 * std::max(x1 - x0, z1 - z0) + 0.1;
  return {x0 - border, z0 - border, x1 - x0 + 2 * border, z1 - z0 + 2 * border};
}

CVisitMap ArenaVisitMap(const CWorld& world) {
  const CWorldRect b = ArenaBounds(world);
  return CVisitMap(b.X, b.Z, b.Right(), b.Bottom(), 256, 256);
}
