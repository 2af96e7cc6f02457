#include <gtest/gtest.h>

#include <cmath>

#include "PluginLoader.h"
#include "SensorCone.h"
#include "Simulation.h"
#include "WorldFile.h"

namespace {

CVec2 Unit(double degrees) {
  const double r = degrees * 0.017453292519943295;
  return {std::sin(r), std::cos(r)};
}

struct CConeCase {
  const char* Name;
  CVec2 A, B;  // segment, or centre A with radius B.X when circle
  bool Circle;
  double Expected;
};

TEST(SensorCone, NearestPointInsideTheConeFromTheRimPoint) {
  // A sensor on the rim at (0, 0.25) of a body centred at the origin,
  // looking along +z with a fan from -10 to +10 degrees.
  const CSensorCone cone{{0, 0}, {0, 0.25}, {0, 1}, Unit(-10.0), Unit(10.0)};
  const double end = std::hypot(0.05, 0.75);
  const CConeCase cases[] = {
      {"a wall's end between the edges", {0.05, 1.0}, {0.05, 3.0}, false, end},
      {"a wall across the cone: its foot", {-2, 1}, {2, 1}, false, 0.75},
      {"a wall across one edge only: the part inside",
       {0.9, 1},
       {0.1, 1},
       false,
       std::hypot(0.1, 0.75)},
      {"a wall beside the cone", {1, 0}, {1, 2}, false, kNoHit},
      {"a wall behind the body", {-2, -1}, {2, -1}, false, kNoHit},
      {"a post between the edges", {0, 2}, {0.5, 0}, true, 1.25},
      {"a post beside the cone", {2, 2}, {0.5, 0}, true, kNoHit},
      {"the rim point inside a post", {0, 0.3}, {0.1, 0}, true, 0.0},
  };
  for (const CConeCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const double d = c.Circle ? ConeToCircle(cone, c.A, c.B.X) : ConeToSegment(cone, c.A, c.B);
    if (c.Expected == kNoHit)
      EXPECT_EQ(d, kNoHit);
    else
      EXPECT_NEAR(d, c.Expected, 1e-12);
  }
}

// A world with the robot at the origin facing +z and one wall.
CWorld OneWall(CVec2 from, CVec2 to, int rays) {
  CWorld w;
  w.Arena.Walled = false;
  w.Robot.SensorRays = rays;
  w.Robots.push_back({});
  w.Walls.push_back({from, to});
  return w;
}

TEST(SensorCone, AWallsEndBetweenTwoRaysIsSeen) {
  // Sensor 2 (front-left, 10 degrees) casts rays at 0, 10 and 20 degrees
  // from its rim point; a wall running outward along 5 degrees from there,
  // its end 0.5 away, lies between two of them.
  const CVec2 rim = Unit(10.0) * 0.25;
  const CVec2 end = rim + Unit(5.0) * 0.5;
  CWorld w = OneWall(end, end + Unit(5.0) * 2.0, 3);
  CSimulation fan(w, 10);
  const CRobot& r = fan.AddRobot(w.Robots[0], nullptr);
  EXPECT_NEAR(r.Sensors[2].distance, 0.5, 1e-12);
  EXPECT_EQ(r.Seen[2], EObstacleKind::Wall);
  for (int s : {0, 1, 3, 4, 5, 6, 7}) EXPECT_EQ(r.Sensors[s].distance, kNoObstacle) << s;
  // One ray has no cone: it reads along itself alone.
  w.Robot.SensorRays = 1;
  CSimulation ray(w, 10);
  EXPECT_EQ(ray.AddRobot(w.Robots[0], nullptr).Sensors[2].distance, kNoObstacle);
}

TEST(SensorCone, TheDefaultWorldsWallTipTouchingTheBodyBesideASensorIsSeen) {
  // A pose of a long genetic run that stayed stuck at the tip (-9, 7): the
  // body touches it beside sensor 3's rim point, in front of none of its rays.
  CWorld w = DefaultWorld();
  w.Robots[0] = {{-9.127, 7.215}, 165.93, ""};
  CSimulation sim(w, 10);
  const CRobot& r = sim.AddRobot(w.Robots[0], nullptr);
  const CVec2 rim = r.Center + r.Heading.Apply(sim.Layout().Rim[3]);
  EXPECT_NEAR(r.Sensors[3].distance, Length(CVec2{-9, 7} - rim), 1e-12);
  EXPECT_LT(r.Sensors[3].distance, 0.05);
  EXPECT_EQ(r.Seen[3], EObstacleKind::Wall);
  // The same again: the reading is a pure function of the pose.
  CSimulation again(w, 10);
  EXPECT_EQ(again.AddRobot(w.Robots[0], nullptr).Sensors[3].distance, r.Sensors[3].distance);
}

}  // namespace
