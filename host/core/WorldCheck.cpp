/*
 * Tests one robot's start circle against the arena border, walls, boxes, cylinders and earlier
 * robots, and words the first conflict found. Comparisons are strict, so a body that exactly
 * touches something is still free.
 */
#include "WorldCheck.h"

#include <cmath>

#include "Raycast.h"

namespace {

std::string Named(const char* kind, std::size_t i, const char* key) {
  return std::string("overlaps ") + kind + " " + std::to_string(i) + " (/" + key + "/" +
         std::to_string(i) + ")";
}

bool InsideBox(CVec2 p, const CBox& box) {
  // Into the box's own frame: the inverse rotation.
  const CRotation r = CRotation::FromDegrees(box.Angle);
  const CVec2 d = p - box.Center;
  // Apply with the sign of the sine flipped, which undoes the box's turn so that the test becomes
  // two plain range checks.
  const CVec2 local{r.Cos * d.X - r.Sin * d.Z, r.Sin * d.X + r.Cos * d.Z};
  return std::fabs(local.X) <= box.Size.X * 0.5 && std::fabs(local.Z) <= box.Size.Z * 0.5;
}

}  // namespace

std::string StartConflict(const CWorld& world, std::size_t index) {
  const CVec2 p = world.Robots[index].Position;
  const double r = world.Robot.Radius;
  const CArena& a = world.Arena;
  if (a.Walled) {
    const CVec2 rel = p - a.Center;
    // The border shrinks by the radius: in a 20 wide arena with radius 0.25 the centre may be up
    // to 9.75 from the middle.
    if (std::fabs(rel.X) > a.Size.X * 0.5 - r || std::fabs(rel.Z) > a.Size.Z * 0.5 - r)
      return "is not inside the arena's walls with room for the body (radius " + std::to_string(r) +
             ")";
  }
  for (std::size_t i = 0; i < world.Walls.size(); ++i)
    if (DistanceToSegment(p, world.Walls[i].From, world.Walls[i].To) < r)
      return Named("wall", i, "walls");
  for (std::size_t i = 0; i < world.Boxes.size(); ++i) {
    CVec2 c[4];
    BoxCorners(world.Boxes[i], c);
    // The edge distances alone would miss a centre deep inside a large box, far from all four
    // edges.
    bool hit = InsideBox(p, world.Boxes[i]);
    for (int k = 0; k < 4 && !hit; ++k) hit = DistanceToSegment(p, c[k], c[(k + 1) % 4]) < r;
    if (hit) return Named("box", i, "boxes");
  }
  for (std::size_t i = 0; i < world.Cylinders.size(); ++i)
    if (Length(p - world.Cylinders[i].Center) < r + world.Cylinders[i].Radius)
      return Named("cylinder", i, "cylinders");
  // Looking only at earlier robots tests each pair once when all indices are checked, and blames
  // the later robot.
  for (std::size_t i = 0; i < index; ++i)
    if (Length(p - world.Robots[i].Position) < r + r) return Named("robot", i, "robots");
  return {};
}
