#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "PluginLoader.h"
#include "ProbeRecord.h"
#include "Raycast.h"
#include "Simulation.h"
#include "TestPaths.h"
#include "WorldFile.h"

namespace {

CProbeRecord* ProbeOf(const std::string& path) {
  void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (!handle) return nullptr;
  auto fn = reinterpret_cast<HostTestProbeFn>(::dlsym(handle, "HostTestProbe"));
  ::dlclose(handle);
  return fn ? fn() : nullptr;
}

// An open world (no walls) with just what a test puts in it.
CWorld Empty() {
  CWorld w;
  w.Arena.Walled = false;
  w.Robot.SensorRays = 1;
  w.Robots.push_back({});
  return w;
}

class SimulationTest : public ::testing::Test {
 protected:
  TrivaneInterface* Make(const std::string& mode) {
    std::string error;
    TrivaneInterface* p = Objects.Create(TestPlugin(mode), error);
    EXPECT_NE(p, nullptr) << error;
    return p;
  }
  CPluginObjects Objects;
};

TEST_F(SimulationTest, RecordsAreLaidOutAsThePluginReadsThem) {
  CWorld w = Empty();
  w.Walls.push_back({{-5, 0.75}, {5, 0.75}});  // 0.5 ahead of the front rim
  CSimulation sim(w, 25);
  TrivaneInterface* p = Make("probe");
  CProbeRecord* probe = ProbeOf(TestPlugin("probe"));
  ASSERT_NE(probe, nullptr);
  CRobot& r = sim.AddRobot(w.Robots[0], p);
  EXPECT_EQ(probe->SensorAddress, r.Sensors.data());
  EXPECT_EQ(probe->SensorCount, 8);
  EXPECT_EQ(probe->BodyAddress, &r.LentBody);
  sim.Tick();
  EXPECT_EQ(probe->Ms, 25);
  EXPECT_STREQ(probe->Calls, "SetSensors,SetBody,Step,");
  for (int i = 0; i < 8; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(probe->Distance[i], r.Sensors[i].distance);
    EXPECT_EQ(probe->Light[i], r.Sensors[i].light);
  }
  // Sensors 2 and 3 look 10 degrees off the heading from the rim.
  const double rimZ = 0.25 * std::cos(10.0 * 0.017453292519943295);
  EXPECT_NEAR(probe->Distance[2], (0.75 - rimZ) / std::cos(10.0 * 0.017453292519943295), 1e-15);
  EXPECT_EQ(probe->Distance[5], kNoObstacle);
  EXPECT_EQ(probe->Distance[6], kNoObstacle);
}

TEST_F(SimulationTest, OutputsAreAddedExactlyAndTheNegatedPoseReturnsToTheStart) {
  CWorld w = Empty();
  w.Robots[0] = {{3, -2}, 40.0, ""};
  CSimulation sim(w, 10);
  CProbeRecord* probe = nullptr;
  CRobot& r = sim.AddRobot(w.Robots[0], Make("probe"));
  probe = ProbeOf(TestPlugin("probe"));
  const double moves[3][6] = {{0.1, 0.0, 0.3, 0.0, 7.5, 0.0},
                              {0.7, 0.01, -0.2, 1.0, 100.25, -3.0},
                              {1.0 / 3.0, 0.0, 0.1, 0.0, -0.1, 0.0}};
  double expect[6] = {0, 0, 0, 0, 0, 0};
  for (const auto& m : moves) {
    std::memcpy(probe->Next, m, sizeof probe->Next);
    sim.Tick();
    for (int k = 0; k < 6; ++k) expect[k] = expect[k] + m[k];
    const double* pose = &r.Body.x;
    for (int k = 0; k < 6; ++k) EXPECT_EQ(pose[k], expect[k]) << k;
    EXPECT_EQ(r.Events, 0u);
  }
  for (int k = 0; k < 6; ++k) probe->Next[k] = -(&r.Body.x)[k];
  sim.Tick();
  for (int k = 0; k < 6; ++k) EXPECT_EQ((&r.Body.x)[k], 0.0) << k;
  EXPECT_EQ(r.Events, kEventReturn);
  EXPECT_EQ(r.Returns, 1u);
  // The start pose in the world: the body record's origin.
  EXPECT_EQ(r.Center.X, 3.0);
  EXPECT_EQ(r.Center.Z, -2.0);
  // The record's frame is the start's: +z of the record is the start heading.
  for (int k = 0; k < 6; ++k) probe->Next[k] = k == 2 ? 1.0 : 0.0;
  sim.Tick();
  EXPECT_NEAR(r.Center.X, 3.0 + std::sin(40.0 * 0.017453292519943295), 1e-15);
  EXPECT_NEAR(r.Center.Z, -2.0 + std::cos(40.0 * 0.017453292519943295), 1e-15);
}

TEST_F(SimulationTest, ReturnIsAppliedThroughObstacles) {
  CWorld w = Empty();
  w.Walls.push_back({{-5, 2}, {5, 2}});
  CSimulation sim(w, 10);
  CRobot& r = sim.AddRobot(w.Robots[0], Make("probe"));
  CProbeRecord* probe = ProbeOf(TestPlugin("probe"));
  // Put the robot beyond the wall by a return-free path around it is not
  // possible here, so place it by hand and let the return jump back.
  r.Body.z = 4.0;
  sim.ApplyMove(r, {0, 0, 0, 0, 0, 0});
  ASSERT_EQ(r.Center.Z, 4.0);
  for (int k = 0; k < 6; ++k) probe->Next[k] = -(&r.Body.x)[k];
  sim.Tick();
  EXPECT_EQ(r.Events, kEventReturn);
  EXPECT_EQ(r.Body.z, 0.0);
}

TEST_F(SimulationTest, MovesStopAtTheFirstContactHoweverLarge) {
  CWorld w = Empty();
  w.Arena.Walled = true;  // 20 x 20 around the start
  w.Boxes.push_back({{0, 5}, {2, 1}, 0.0});
  CSimulation sim(w, 10);
  CRobot& r = sim.AddRobot(w.Robots[0], Make("huge"));
  sim.Tick();
  EXPECT_EQ(r.Events, kEventBump);
  EXPECT_EQ(r.Bumps, 1u);
  // Box face at z = 4.5, body radius 0.25.
  EXPECT_NEAR(r.Body.z, 4.25, 1e-8);
  EXPECT_LT(r.Body.z, 4.25);
  sim.Tick();  // pressing on: stays, bumps again, never passes
  EXPECT_NEAR(r.Body.z, 4.25, 1e-8);
  EXPECT_EQ(r.Bumps, 2u);
  EXPECT_LT(r.Sensors[2].distance, 0.01);
}

TEST_F(SimulationTest, PoseChangesThatAreNotFiniteAreRefused) {
  CWorld w = Empty();
  CSimulation sim(w, 10);
  CRobot& r = sim.AddRobot(w.Robots[0], Make("nan"));
  sim.Tick();
  sim.Tick();
  const BodyRecord before = r.Body;
  sim.Tick();
  EXPECT_EQ(r.Events, kEventNonFinite);
  EXPECT_EQ(r.NonFinite, 1u);
  EXPECT_EQ(std::memcmp(&before, &r.Body, sizeof before), 0);
  EXPECT_EQ(r.Body.z, 0.02);
  const double inf = std::numeric_limits<double>::infinity();
  sim.ApplyMove(r, {0, 0, 0, 0, inf, 0});
  EXPECT_EQ(r.Events, kEventNonFinite);
  sim.ApplyMove(r, {0, 0, 1.7e308, 0, 0, 0});
  sim.ApplyMove(r, {0, 0, 1.7e308, 0, 0, 0});  // finite parts, infinite sum
  EXPECT_EQ(r.Events, kEventNonFinite);
  EXPECT_TRUE(std::isfinite(r.Body.z));
}

TEST_F(SimulationTest, WhatAPluginWritesIntoItsBodyRecordNeverMovesTheRobot) {
  // The plug-in drives straight at the wall ahead and, each Step, writes
  // 1e300 or NaN into the pose it was lent.
  CWorld w = Empty();
  w.Arena.Walled = true;
  CSimulation sim(w, 10);
  CRobot& r = sim.AddRobot(w.Robots[0], Make("scribble"));
  for (int t = 0; t < 1100; ++t) sim.Tick();
  EXPECT_EQ(r.NonFinite, 0u);
  EXPECT_EQ(r.Body.x, 0.0);
  EXPECT_EQ(r.Body.rotY, 0.0);
  EXPECT_GT(r.Bumps, 0u) << "stopped at the wall";
  EXPECT_NEAR(r.Body.z, 10.0 - w.Robot.Radius, 1e-6);
  EXPECT_LT(r.Body.z, 10.0 - w.Robot.Radius);
  // Between ticks the lent record shows the pose; before each Step it is
  // refreshed from the host's, whatever was written into it.
  EXPECT_EQ(std::memcmp(&r.LentBody, &r.Body, sizeof r.Body), 0);
  CRobot& q = sim.AddRobot({{3, 3}, 0.0, ""}, Make("probe"));
  CProbeRecord* probe = ProbeOf(TestPlugin("probe"));
  probe->Next[2] = 0.25;
  sim.Tick();
  q.LentBody.z = std::numeric_limits<double>::quiet_NaN();
  sim.Tick();
  EXPECT_EQ(probe->Pose[2], 0.25);
  EXPECT_EQ(q.Body.z, 0.5);
}

TEST_F(SimulationTest, RobotsSeeAndStopEachOther) {
  CWorld w = Empty();
  w.Robots = {{{0, 0}, 0.0, ""}, {{0, 1.2}, 180.0, ""}};
  CSimulation sim(w, 10);
  CRobot& a = sim.AddRobot(w.Robots[0], Make("huge"));
  CRobot& b = sim.AddRobot(w.Robots[1], Make("huge"));
  // Each sees the other ahead, the same way round (a's records were filled
  // before b existed; every tick refreshes them).
  sim.RefreshSensors(a);
  EXPECT_EQ(a.Seen[2], EObstacleKind::Robot);
  EXPECT_NEAR(a.Sensors[2].distance, b.Sensors[2].distance, 1e-12);
  sim.Tick();
  EXPECT_EQ(a.Events, kEventBump);
  EXPECT_NEAR(a.Body.z, 0.7, 1e-8);  // stopped against b
  EXPECT_EQ(b.Events, kEventBump);   // b starts touching a
  EXPECT_NEAR(b.Center.Z, 1.2, 1e-8);
  EXPECT_GE(Length(a.Center - b.Center), 0.5);
}

// Two robots facing each other, each driving 0.01 a tick towards the other.
// Sequential: robot 1 senses robot 0 already moved, so it reads what it
// would with robot 0 placed 0.01 nearer. Synchronous: both sense the
// tick's start, so robot 1 reads what it did before the tick.
TEST_F(SimulationTest, ASecondRobotSensesTheFirstMovedOnlyInTheSequentialUpdate) {
  CWorld w = Empty();
  w.Robots = {{{0, 0}, 0.0, ""}, {{0, 1.2}, 180.0, ""}};
  // Robot 1's sensor readings with robot 0 at z0, sensed at once.
  auto readingsWith = [&](double z0) {
    CWorld placed = w;
    placed.Robots[0].Position = {0, z0};
    CSimulation sim(placed, 10);
    sim.AddRobot(placed.Robots[0], nullptr);
    CRobot& b = sim.AddRobot(placed.Robots[1], nullptr);
    std::array<double, 8> d;
    for (int i = 0; i < 8; ++i) d[i] = b.Sensors[i].distance;
    return d;
  };
  const std::array<double, 8> atStart = readingsWith(0.0), moved = readingsWith(0.01);
  ASSERT_NE(atStart[2], moved[2]);  // the front sensors see robot 0
  for (EUpdate update : {EUpdate::Sequential, EUpdate::Synchronous}) {
    SCOPED_TRACE(update == EUpdate::Sequential ? "sequential" : "synchronous");
    w.Update = update;
    CSimulation sim(w, 10);
    CRobot& a = sim.AddRobot(w.Robots[0], Make("straight"));
    CRobot& b = sim.AddRobot(w.Robots[1], Make("straight"));
    sim.Tick();
    const std::array<double, 8>& expected = update == EUpdate::Sequential ? moved : atStart;
    for (int i = 0; i < 8; ++i) EXPECT_EQ(b.Sensors[i].distance, expected[i]) << "sensor " << i;
    // Both moved the whole 0.01: nothing was in the way.
    EXPECT_NEAR(a.Center.Z, 0.01, 1e-15);
    EXPECT_NEAR(b.Center.Z, 1.19, 1e-15);
    EXPECT_EQ(a.Events | b.Events, 0u);
  }
}

// Robot 1 follows robot 0 0.005 behind, both driving 0.01 a tick the same
// way. Both updates move the robots in the world file's order, each against
// the robots moved before it: with the leader first the follower finds the
// way clear; listed the other way round, the follower moves first and bumps
// after 0.005 (less the skin). No two robots overlap in either update.
TEST_F(SimulationTest, AFollowerBumpsOnlyWhenItMovesBeforeItsLeader) {
  struct Case {
    const char* Name;
    EUpdate Update;
    bool LeaderFirst;
    bool Bumps;
  };
  const Case cases[] = {{"sequential, leader first", EUpdate::Sequential, true, false},
                        {"synchronous, leader first", EUpdate::Synchronous, true, false},
                        {"sequential, follower first", EUpdate::Sequential, false, true},
                        {"synchronous, follower first", EUpdate::Synchronous, false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    CWorld w = Empty();
    const CRobotStart leader{{0, 0.505}, 0.0, ""}, follower{{0, 0}, 0.0, ""};
    w.Robots = c.LeaderFirst ? std::vector<CRobotStart>{leader, follower}
                             : std::vector<CRobotStart>{follower, leader};
    w.Update = c.Update;
    CSimulation sim(w, 10);
    CRobot& first = sim.AddRobot(w.Robots[0], Make("straight"));
    CRobot& second = sim.AddRobot(w.Robots[1], Make("straight"));
    sim.Tick();
    CRobot& f = c.LeaderFirst ? second : first;
    CRobot& l = c.LeaderFirst ? first : second;
    EXPECT_EQ(l.Events, 0u);
    EXPECT_NEAR(l.Center.Z, 0.515, 1e-12);
    EXPECT_EQ(f.Events, c.Bumps ? std::uint32_t{kEventBump} : 0u);
    EXPECT_NEAR(f.Travelled, c.Bumps ? 0.005 - kSkin : 0.01, 1e-12);
    EXPECT_GE(Length(l.Center - f.Center), 0.5 - 1e-12);
  }
}

// What sensor i of robot r reads of one robot at c, from every ray and the
// cone, nothing left out.
double ReadingOfOne(const CSimulation& sim, const CRobot& r, int i, CVec2 c) {
  const CSensorLayout& l = sim.Layout();
  const int n = l.RaysPerSensor;
  const CVec2 origin = r.Center + r.Heading.Apply(l.Rim[i]);
  double best = kNoHit;
  for (int k = 0; k < n; ++k)
    best = std::min(best, RayToCircle(origin, r.Heading.Apply(l.Rays[i * n + k]), c, l.Radius));
  if (l.Cone) {
    const CVec2 axis = r.Heading.Apply(l.Direction[i]);
    bool inside = true;
    for (CVec2 edge : {r.Heading.Apply(l.Rays[i * n]), r.Heading.Apply(l.Rays[i * n + n - 1])})
      inside = inside && (Cross(edge, axis) < 0.0 ? -1.0 : 1.0) * Cross(edge, c - r.Center) >= 0.0;
    const double d = Length(c - origin);
    if (inside) best = std::min(best, d <= l.Radius ? 0.0 : d - l.Radius);
  }
  return best <= l.Range ? best : kNoObstacle;
}

// A second robot all round the first, near and at the edge of sight, and
// just either side of a radius beyond each side of every sensor's fan:
// each sensor reads exactly what its rays and cone give, for fans of one
// ray, of three, of two spread over 90 degrees and of fifteen.
TEST_F(SimulationTest, ARobotNearbyReadsAsEveryRayAndTheConeGiveItWhereverItStands) {
  struct CFan {
    int Rays;
    double Spread;
  };
  for (const CFan fan : {CFan{1, 0.0}, CFan{3, 20.0}, CFan{2, 90.0}, CFan{15, 40.0}}) {
    for (const double heading : {0.0, 33.3, 200.0}) {
      SCOPED_TRACE(testing::Message()
                   << fan.Rays << " rays over " << fan.Spread << " degrees, heading " << heading);
      CWorld w = Empty();
      w.Robot.SensorRays = fan.Rays;
      w.Robot.SensorSpread = fan.Spread;
      w.Robots[0].Heading = heading;
      const CSensorLayout layout = MakeSensorLayout(w.Robot);
      const double radius = layout.Radius;
      std::vector<CVec2> places;
      for (const double d : {0.5, 0.5 + 1e-9, 0.6, 0.9, 1.25, 1.5, 2.0, 2.49})
        for (int a = 0; a < 360; ++a) {
          const double angle = (a + 0.37) * 0.017453292519943295;
          places.push_back({d * std::sin(angle), d * std::cos(angle)});
        }
      // Beyond a side of each fan by a radius and a little less or more.
      const CRotation turn = CRotation::FromDegrees(heading);
      const int n = layout.RaysPerSensor;
      for (int i = 0; i < kSensorCount; ++i)
        for (const CVec2 side : {layout.Rays[i * n], layout.Rays[i * n + n - 1]})
          for (const double out : {-1.0, 1.0})
            for (const double gap : {0.999999, 1.0, 1.000001, 1.0000011, 1.000002})
              for (const double along : {0.3, 0.8, 1.4}) {
                const CVec2 normal{-side.Z * out, side.X * out};
                places.push_back(turn.Apply(side * along + normal * (radius * gap)));
              }
      for (const CVec2 c : places) {
        w.Robots.resize(1);
        w.Robots.push_back({c, 0.0, ""});
        CSimulation sim(w, 10);
        CRobot& r = sim.AddRobot(w.Robots[0], nullptr);
        sim.AddRobot(w.Robots[1], nullptr);
        const CVec2 center = sim.Robot(1).Center;
        sim.RefreshSensors(r);
        for (int i = 0; i < kSensorCount; ++i)
          ASSERT_EQ(r.Sensors[i].distance, ReadingOfOne(sim, r, i, center))
              << "sensor " << i << ", robot at " << c.X << ", " << c.Z;
      }
    }
  }
}

// Thirty robots in a cluster (the crowd's paths: the last robot in the way,
// the robots the sensors listed, the grid walk): whether something lies
// between a robot and a point is whether any other robot's disc meets the
// segment, for points near and far, with and without a refresh before.
TEST_F(SimulationTest, InACrowdAPointIsHiddenExactlyWhenAnotherRobotIsInTheWay) {
  CWorld w = Empty();
  w.Robots.clear();
  std::uint64_t bits = 0x243f6a8885a308d3ull;
  auto next = [&bits] {
    bits ^= bits << 13, bits ^= bits >> 7, bits ^= bits << 17;
    return static_cast<double>(bits >> 11) / 9007199254740992.0;
  };
  while (w.Robots.size() < 30) {
    const CVec2 c{next() * 8 - 4, next() * 8 - 4};
    bool apart = true;
    for (const CRobotStart& s : w.Robots) apart = apart && Length(s.Position - c) > 0.52;
    if (apart) w.Robots.push_back({c, next() * 360, ""});
  }
  CSimulation sim(w, 10);
  for (const CRobotStart& s : w.Robots) sim.AddRobot(s, nullptr);
  const double radius = sim.Layout().Radius;
  int hidden = 0, seen = 0;
  for (std::size_t i = 0; i < sim.RobotCount(); ++i) {
    CRobot& r = sim.Robot(i);
    if (i % 2 == 0) sim.RefreshSensors(r);
    for (int k = 0; k < 300; ++k) {
      const double reach = k % 3 == 0 ? 1.0 : k % 3 == 1 ? 4.0 : 30.0;
      const CVec2 p = r.Center + CVec2{(next() * 2 - 1) * reach, (next() * 2 - 1) * reach};
      bool expected = false;
      for (std::size_t j = 0; j < sim.RobotCount(); ++j)
        expected = expected || (j != i && RayToCircle(r.Center, p - r.Center, sim.Robot(j).Center,
                                                      radius) < 1.0);
      ASSERT_EQ(sim.Occluded(r, p), expected) << "robot " << i << ", point " << p.X << ", " << p.Z;
      (expected ? hidden : seen) += 1;
    }
  }
  EXPECT_GT(hidden, 1000);
  EXPECT_GT(seen, 1000);
}

// A short move towards another robot standing around where the swept disc
// would just reach it (from a millionth short of the move's end to beyond
// it, head on and at angles): the move's sweep gives what sweeping the disc
// against that robot gives, kNoHit when beyond the move.
TEST_F(SimulationTest, AShortMoveStopsAtAnotherRobotExactlyWhereItsDiscWouldTouch) {
  CWorld w = Empty();
  w.Robots = {{{0, 0}, 0.0, ""}, {{5, 5}, 0.0, ""}};
  const CSensorLayout layout = MakeSensorLayout(w.Robot);
  const double radius = layout.Radius;
  int hits = 0, misses = 0;
  for (const double length : {1e-6, 0.01, 0.1, 0.5 * layout.Range})
    for (const double gap : {-1e-3, -1e-6, -1e-9, 0.0, 1e-9, 1e-6, 1.1e-6, 1e-3})
      for (const double angle : {0.0, 0.3, 1.0, 1.5}) {
        const CVec2 d{0.0, length};
        const double apart = (2.0 * radius + length) * (1.0 + gap);
        const CVec2 c{apart * std::sin(angle), apart * std::cos(angle)};
        w.Robots[1].Position = c;
        CSimulation s(w, 10);
        CRobot& mover = s.AddRobot(w.Robots[0], nullptr);
        s.AddRobot(w.Robots[1], nullptr);
        s.RefreshSensors(mover);
        const double t = SweepDiscToCircle(mover.Center, d, radius, s.Robot(1).Center, radius);
        const double expected = t > 1.0 ? kNoHit : t;
        ASSERT_EQ(s.SweepFraction(mover, d), expected)
            << "move " << length << ", gap " << gap << ", angle " << angle;
        (expected == kNoHit ? misses : hits) += 1;
      }
  EXPECT_GT(hits, 10);
  EXPECT_GT(misses, 10);
}

struct CLightCase {
  const char* Name;
  CVec2 Light;
  double Intensity;
  double Reach;
  bool Blocked;
  int Sensor;
  double Expected;
};

TEST_F(SimulationTest, LightFallsOffWithDistanceAngleAndOcclusion) {
  const CLightCase cases[] = {
      {"behind the right sensor", {0, 3}, 1.0, 5.0, false, 5, 0.0},
      {"beside the left sensor at its reach", {5.25, 0}, 1.0, 5.0, false, 0, 0.5},
      {"half as bright twice as far", {10.25, 0}, 1.0, 10.0, false, 0, 0.5},
      {"bright and near is capped at 1", {1.25, 0}, 4.0, 1.0, false, 0, 1.0},
      {"behind a box", {5.25, 0}, 1.0, 5.0, true, 0, 0.0},
  };
  for (const CLightCase& c : cases) {
    SCOPED_TRACE(c.Name);
    CWorld w = Empty();
    w.Lights.push_back({c.Light, c.Intensity, c.Reach});
    if (c.Blocked) w.Boxes.push_back({{2.5, 0}, {0.2, 2}, 0.0});
    CSimulation sim(w, 10);
    CRobot& r = sim.AddRobot(w.Robots[0], nullptr);
    EXPECT_NEAR(r.Sensors[c.Sensor].light, c.Expected, 1e-15);
    for (const SensorRecord& s : r.Sensors) EXPECT_LE(s.light, 1.0);
  }
}

TEST_F(SimulationTest, DistancesAreExactOnSmallFixturesAndOutOfRangeReads1e6) {
  CWorld w = Empty();
  w.Robot.SensorRange = 1.5;
  w.Walls.push_back({{1.25, -5}, {1.25, 5}});     // 1.0 left of sensor 0's rim point
  w.Cylinders.push_back({{-1.75, 0}, 0.5});       // 1.0 right of sensor 5
  w.Boxes.push_back({{0, -4.25}, {4, 2}, 90.0});  // behind, beyond the range
  CSimulation sim(w, 10);
  CRobot& r = sim.AddRobot(w.Robots[0], nullptr);
  EXPECT_EQ(r.Sensors[0].distance, 1.0);
  EXPECT_EQ(r.Seen[0], EObstacleKind::Wall);
  EXPECT_EQ(r.Sensors[5].distance, 1.0);
  EXPECT_EQ(r.Seen[5], EObstacleKind::Cylinder);
  EXPECT_EQ(r.Sensors[6].distance, kNoObstacle);
  EXPECT_EQ(r.Sensors[7].distance, kNoObstacle);
  // Nearer and turned by 90 degrees, the box's face lies at z = -1.5.
  w.Boxes[0].Center = {0, -2.5};
  w.Boxes[0].Size = {2, 4};
  w.Boxes[0].Angle = 90.0;
  w.Robots[0].Heading = 180.0;  // sensor 2 and 3 now look backwards at the box
  CSimulation turned(w, 10);
  CRobot& t = turned.AddRobot(w.Robots[0], nullptr);
  EXPECT_EQ(t.Seen[2], EObstacleKind::Box);
  EXPECT_NEAR(
      t.Sensors[2].distance,
      (1.5 - 0.25 * std::cos(10.0 * 0.017453292519943295)) / std::cos(10.0 * 0.017453292519943295),
      1e-12);
}

// What a robot keeps from tick to tick (its turned sensor layout, the cells
// around it, which items lay out of reach) never changes a reading: after
// every move its readings are those of a robot placed afresh at that pose,
// bit for bit. Moves are short and long, straight and turning, in the
// default world and in one whose walls lie on the robot's path's lines.
TEST(SimulationKeptState, ReadingsAfterEachMoveAreThoseOfARobotPlacedThere) {
  CWorld lined = DefaultWorld();
  lined.Walls.push_back({{-9, 0}, {-6, 0}});      // on the line z = 0 the robot starts on
  lined.Walls.push_back({{0.5, -9}, {0.5, -6}});  // parallel to its first heading
  lined.Cylinders.push_back({{0, 3}, 0.1});
  std::uint64_t bits = 0x9e3779b97f4a7c15ull;
  auto next = [&bits] {
    bits ^= bits << 13, bits ^= bits >> 7, bits ^= bits << 17;
    return static_cast<double>(bits >> 11) / 9007199254740992.0;
  };
  for (const CWorld& w : {DefaultWorld(), lined}) {
    CSimulation sim(w, 10);
    CRobot& r = sim.AddRobot(w.Robots[0], nullptr);
    for (int step = 0; step < 3000; ++step) {
      const double length = step % 97 == 0 ? 2.0 : step % 7 == 0 ? 1e-7 : 0.01;
      const double turn = step % 5 < 2 ? 0.0 : (next() - 0.5) * 40.0;
      const double h = (r.Start.Heading + r.Body.rotY) * 0.017453292519943295;
      sim.ApplyMove(r, {std::sin(h) * length, 0.0, std::cos(h) * length, 0.0, turn, 0.0});
      if (r.Events & kEventBump) sim.ApplyMove(r, {0.0, 0.0, 0.0, 0.0, 150.0, 0.0});
      sim.RefreshSensors(r);
      CSimulation fresh(w, 10);
      const CRobot& f = fresh.AddRobot({r.Center, r.Start.Heading + r.Body.rotY, ""}, nullptr);
      ASSERT_EQ(std::bit_cast<std::uint64_t>(f.Center.X), std::bit_cast<std::uint64_t>(r.Center.X));
      for (int i = 0; i < kSensorCount; ++i) {
        ASSERT_EQ(std::bit_cast<std::uint64_t>(r.Sensors[i].distance),
                  std::bit_cast<std::uint64_t>(f.Sensors[i].distance))
            << "sensor " << i << " after move " << step;
        ASSERT_EQ(std::bit_cast<std::uint64_t>(r.Sensors[i].light),
                  std::bit_cast<std::uint64_t>(f.Sensors[i].light))
            << "sensor " << i << " after move " << step;
        ASSERT_EQ(r.Seen[i], f.Seen[i]) << "sensor " << i << " after move " << step;
      }
    }
  }
}

TEST(SimulationOwnership, OwnedObjectsAreReleasedInCreationOrderWhileTheirRecordsExist) {
  CWorld w = Empty();
  w.Robots.push_back({{3, 3}, 0.0, ""});
  w.Robots.push_back({{-3, 3}, 0.0, ""});
  CPluginModules modules;
  std::string error;
  CProbeRecord* probe = nullptr;
  const void* bodies[2] = {};
  {
    CSimulation sim(w, 10);
    for (int i = 0; i < 2; ++i) {
      CPluginObject object = modules.Create(TestPlugin("probe"), error);
      ASSERT_NE(object, nullptr) << error;
      bodies[i] = &sim.AddRobot(w.Robots[i], std::move(object)).LentBody;
    }
    // Reads its records in Release: a sanitizer build reports it if they are gone.
    sim.AddRobot(w.Robots[2], modules.Create(TestPlugin("lastlook"), error));
    probe = ProbeOf(TestPlugin("probe"));
    ASSERT_NE(probe, nullptr);
    probe->Releases = 0;
    sim.Tick();
    sim.ReleasePlugins();
    EXPECT_EQ(probe->Releases, 2);
    EXPECT_EQ(sim.Robot(0).Plugin, nullptr);
    EXPECT_EQ(sim.RobotCount(), 3u) << "the robots stay, with their counters";
    sim.ReleasePlugins();  // nothing left to release twice
    EXPECT_EQ(probe->Releases, 2);
  }
  EXPECT_EQ(probe->ReleasedBody[0], bodies[0]);
  EXPECT_EQ(probe->ReleasedBody[1], bodies[1]);
  // An object lent to the simulation is left to its owner.
  probe->Releases = 0;
  {
    CSimulation sim(w, 10);
    CPluginObject kept = modules.Create(TestPlugin("probe"), error);
    sim.AddRobot(w.Robots[0], kept.get());
    sim.ReleasePlugins();
    EXPECT_EQ(probe->Releases, 0) << "a lent object is the lender's to release";
    EXPECT_EQ(sim.Robot(0).Plugin, kept.get());
  }
  EXPECT_EQ(probe->Releases, 1);
}

}  // namespace
