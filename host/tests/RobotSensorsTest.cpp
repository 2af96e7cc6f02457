#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "RobotSensors.h"
#include "WorldGeometry.h"

namespace {

// Robots standing in a world, read by the sensor model alone.
struct CStand {
  explicit CStand(const CWorld& world) : Model(world), Geometry(world, Model.Layout()) {}
  CRobot& Add(CVec2 center, double heading) {
    auto r = std::make_unique<CRobot>();
    r->Index = static_cast<std::uint32_t>(Robots.size());
    Geometry.AddRobot(center);
    Model.AddRobot();
    Robots.push_back(std::move(r));
    Place(*Robots.back(), center, heading);
    return *Robots.back();
  }
  void Place(CRobot& r, CVec2 center, double heading) {
    r.Center = center;
    r.Heading.SetDegrees(heading);
    Geometry.MoveRobot(r.Index, center);
  }
  CRobotSensors Model;
  CWorldGeometry Geometry;
  std::vector<std::unique_ptr<CRobot>> Robots;
};

// An open world of one-ray sensors with a light.
CWorld Open() {
  CWorld w;
  w.Arena.Walled = false;
  w.Robot.SensorRays = 1;
  return w;
}

// Sensor 2 looks 10 degrees left of the heading; 3, 10 degrees right.
const double kFront = std::cos(10.0 * 0.017453292519943295);

struct CReadingCase {
  const char* Name;
  CWorld World;
  bool OtherRobot;  // one more robot at (0.9, 0)
  int Sensor;
  double Distance;  // expected, to 1e-12
  EObstacleKind Kind;
};

CWorld With(void (*add)(CWorld&)) {
  CWorld w = Open();
  add(w);
  return w;
}

// A robot at the origin looking along +z: what one sensor reads.
TEST(RobotSensors, ASensorReadsTheNearestObstacleOnItsRayAndWhatItIs) {
  const double r = 0.25;
  const CReadingCase cases[] = {
      {"a wall across the front", With([](CWorld& w) {
         w.Walls.push_back({{-5, 1}, {5, 1}});
       }),
       false, 2, (1.0 - r * kFront) / kFront, EObstacleKind::Wall},
      {"a box's near edge", With([](CWorld& w) {
         w.Boxes.push_back({{0, 1.5}, {4, 1}, 0.0});
       }),
       false, 3, (1.0 - r * kFront) / kFront, EObstacleKind::Box},
      {"a cylinder on the left sensor's axis", With([](CWorld& w) {
         w.Cylinders.push_back({{0.25 + 0.4 + 0.2, 0}, 0.2});
       }),
       false, 0, 0.4, EObstacleKind::Cylinder},
      {"another robot on the left sensor's axis, before a wall", With([](CWorld& w) {
         w.Walls.push_back({{1.2, -5}, {1.2, 5}});
       }),
       true, 0, 0.4, EObstacleKind::Robot},
      {"nothing within range", With([](CWorld& w) {
         w.Walls.push_back({{-5, 3}, {5, 3}});
       }),
       false, 2, kNoObstacle, EObstacleKind::None},
      {"a wall behind, for the rear sensor", With([](CWorld& w) {
         w.Walls.push_back({{-5, -0.75}, {5, -0.75}});
       }),
       false, 6, (0.75 - r * kFront) / kFront, EObstacleKind::Wall},
  };
  for (const CReadingCase& c : cases) {
    SCOPED_TRACE(c.Name);
    CStand stand(c.World);
    CRobot& robot = stand.Add({0, 0}, 0.0);
    if (c.OtherRobot) stand.Add({0.25 + 0.4 + 0.25, 0}, 0.0);
    stand.Model.Refresh(robot, stand.Geometry);
    EXPECT_NEAR(robot.Sensors[c.Sensor].distance, c.Distance, 1e-12);
    EXPECT_EQ(robot.Seen[c.Sensor], c.Kind);
  }
}

// What the model keeps for each robot (its turned layout, its cells, what
// last shaded it) and the lists it shares between them change no reading:
// robots read in turn, turning and moving among lights and obstacles, read
// bit for bit what a model that read nothing before gives them.
TEST(RobotSensors, RobotsReadInTurnReadWhatAFreshModelGivesThem) {
  CWorld w;  // the walled arena, fans of rays and cones
  w.Boxes.push_back({{1, 2}, {1, 0.5}, 30.0});
  w.Cylinders.push_back({{-1.5, 1}, 0.3});
  w.Walls.push_back({{-3, -2}, {3, -2.5}});
  w.Lights.push_back({{0, 4}, 1.0, 5.0});
  w.Lights.push_back({{-4, -4}, 0.5, 3.0});
  std::uint64_t bits = 0x13198a2e03707344ull;
  auto next = [&bits] {
    bits ^= bits << 13, bits ^= bits >> 7, bits ^= bits << 17;
    return static_cast<double>(bits >> 11) / 9007199254740992.0;
  };
  CStand together(w);
  for (int i = 0; i < 3; ++i) together.Add({i - 1.0, 0.0}, 0.0);
  int readings = 0;
  for (int k = 0; k < 300; ++k) {
    CRobot& r = *together.Robots[k % 3];
    const CVec2 c{std::clamp(r.Center.X + (next() - 0.5) * 0.3, -3.0, 3.0),
                  std::clamp(r.Center.Z + (next() - 0.5) * 0.3, -1.5, 3.5)};
    const double heading = k % 5 == 0 ? 0.0 : next() * 360.0;
    together.Place(r, c, heading);
    together.Model.Refresh(r, together.Geometry);
    // The same robot among the same others, in a model that read nothing before.
    CStand alone(w);
    for (const auto& other : together.Robots) alone.Add(other->Center, 0.0);
    CRobot& same = *alone.Robots[r.Index];
    alone.Place(same, c, heading);
    alone.Model.Refresh(same, alone.Geometry);
    for (int i = 0; i < kSensorCount; ++i) {
      ASSERT_EQ(r.Sensors[i].distance, same.Sensors[i].distance)
          << "step " << k << ", sensor " << i;
      ASSERT_EQ(r.Sensors[i].light, same.Sensors[i].light) << "step " << k << ", sensor " << i;
      ASSERT_EQ(r.Seen[i], same.Seen[i]) << "step " << k << ", sensor " << i;
      readings += r.Sensors[i].distance != kNoObstacle ? 1 : 0;
    }
  }
  EXPECT_GT(readings, 200);
}

}  // namespace
