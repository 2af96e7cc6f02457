// Where the Khepera's eight infrared sensors sit and look, in the robot's
// usual numbering: 0 left (90 degrees), 1 left at 45, 2 front-left (10),
// 3 front-right (-10), 4 right at 45 (-45), 5 right (-90), 6 rear-right
// (-170), 7 rear-left (170); angles from the heading, positive to the left.
// Each sensor sits on the body's rim at its angle and looks outward along it.
//
// Distance model: each sensor casts a fan of SensorRays rays spread evenly
// over SensorSpread degrees around its direction (one ray along it when
// SensorRays is 1) from its rim point. With a fan, its distance is measured
// from the rim point to the nearest point of any wall or box edge inside the
// sensor's cone (the sector of the fan's angles seen from the body's centre,
// which holds every ray), and to the nearest of the rays' hits and of the
// circles whose centre lies in the cone: an obstacle between two rays, such
// as a wall's end, or one touching the body beside the sensor, is seen. With
// one ray, its distance is the ray's hit. Nothing within SensorRange reads
// 1000000.0.
//
// Light model: for a sensor at point s looking along unit vector u and a
// light l at distance d = |l - s| with cos(theta) = u . (l - s) / d,
//   light = min(1, sum over visible lights of
//               Intensity * max(0, cos(theta)) / (1 + (d / Reach)^2))
// so 1.0 is full brightness and a light of intensity 1 right in front of a
// sensor gives 1.0. A light is visible when the segment from the body's
// centre to it crosses no obstacle and no other robot (one occlusion test
// per light and robot; a light exactly at the sensor counts with factor 1).
#pragma once

#include <array>
#include <vector>

#include "Vec2.h"
#include "World.h"

inline constexpr int kSensorCount = 8;
inline constexpr std::array<double, kSensorCount> kSensorAngles = {90.0,  45.0,  10.0,   -10.0,
                                                                   -45.0, -90.0, -170.0, 170.0};

// Body-frame unit vectors worked out once per world, so that a tick only
// rotates them by the heading and calls no trigonometric function per ray.
struct CSensorLayout {
  std::array<CVec2, kSensorCount> Rim;        // rim point relative to the centre
  std::array<CVec2, kSensorCount> Direction;  // sensor's own direction
  std::vector<CVec2> Rays;                    // kSensorCount * RaysPerSensor fan directions
  int RaysPerSensor = 1;
  bool Cone = false;  // the fan spans a cone (several rays, a spread above 0)
  double Range = 1.0;
  double Radius = 0.25;
};

CSensorLayout MakeSensorLayout(const CRobotModel& model);

// One light's contribution to a sensor at `sensor` looking along `direction`.
inline double LightContribution(const CLight& light, CVec2 sensor, CVec2 direction) {
  const CVec2 v = light.Position - sensor;
  // A light behind the sensor gives 0 (cos(theta) has the sign of the dot
  // product), unless it sits right at the sensor.
  if (Dot(direction, v) <= 0.0 && Dot(v, v) != 0.0) return 0.0;
  const double d = Length(v);
  if (d == 0.0) return light.Intensity;
  const double cosTheta = Dot(direction, v) / d;
  if (!(cosTheta > 0.0)) return 0.0;
  const double q = d / light.Reach;
  return light.Intensity * cosTheta / (1.0 + q * q);
}
