// The world as plain data: a walled arena, walls, boxes, cylinders, lights
// and the robots' start poses. Positions are [x, z] in the ground plane,
// angles are degrees about the vertical y axis (positive turns left).
#pragma once

#include <string>
#include <vector>

#include "ProximityModel.h"
#include "Vec2.h"

struct CArena {
  CVec2 Center;
  CVec2 Size{20.0, 20.0};  // extent along x and z
  bool Walled = true;      // four walls on the border
};

// Body and sensor geometry shared by every robot of the world.
struct CRobotModel {
  double Radius = 0.25;
  double SensorRange = 1.0;  // farther obstacles read 1000000.0
  int SensorRays = 3;        // rays per sensor, spread evenly over SensorSpread
  double SensorSpread = 20.0;
  // What a proximity sensor reads at a distance ("seed", "khepera" or a
  // table), with the world units to millimetres factor of the tables.
  motion::CProximityModel Proximity = motion::CProximityModel();
};

// Seeded noise on what the robots sense and do; 0 is none.
struct CNoise {
  double Proximity = 0.0;  // sd added to each proximity reading, reading units
  double Ambient = 0.0;    // sd added to each ambient reading
  double Wheels = 0.0;     // relative sd of each wheel's travel per tick
  bool Any() const { return Proximity > 0.0 || Ambient > 0.0 || Wheels > 0.0; }
};

// Reflectance: a factor on the proximity readings an obstacle causes.
struct CWall {
  CVec2 From;
  CVec2 To;
  double Reflectance = 1.0;
};

// A box with Size along its own x and z axes, turned by Angle about y.
struct CBox {
  CVec2 Center;
  CVec2 Size;
  double Angle = 0.0;
  double Reflectance = 1.0;
};

struct CCylinder {
  CVec2 Center;
  double Radius = 0.0;
  double Reflectance = 1.0;
};

// A point light. Reach is the distance at which its brightness has halved.
struct CLight {
  CVec2 Position;
  double Intensity = 1.0;
  double Reach = 5.0;
};

// A robot's start pose: its body record's origin. Plugin is empty when the
// command line chooses the plug-in.
struct CRobotStart {
  CVec2 Position;
  double Heading = 0.0;
  std::string Plugin;
};

// How a tick updates the robots: one by one, each seeing the ones before it
// moved (Sequential), or all sense, then all step, then all move in order,
// each against the robots moved before it (Synchronous: the same result on
// any number of threads).
enum class EUpdate { Sequential, Synchronous };

struct CWorld {
  std::string Name = "default";
  EUpdate Update = EUpdate::Sequential;
  CArena Arena;
  CRobotModel Robot;
  CNoise Noise;
  std::vector<CWall> Walls;
  std::vector<CBox> Boxes;
  std::vector<CCylinder> Cylinders;
  std::vector<CLight> Lights;
  std::vector<CRobotStart> Robots;
};

// The four corners of a box in world coordinates, counter-clockwise seen
// from its own frame: (-x,-z), (+x,-z), (+x,+z), (-x,+z).
void BoxCorners(const CBox& box, CVec2 corners[4]);

// The four border walls of a walled arena.
std::vector<CWall> ArenaWalls(const CArena& arena);
