// What a robot's sensors and wheels do beyond the exact geometry: the
// world's proximity model, each obstacle's reflectance and seeded noise.
// Per sensor, with d the true distance (1000000.0 when nothing is in range):
//   r0 = model reading at d             (motion/ProximityModel.h)
//   r1 = min(round(r0 x reflectance), 1023)   (the obstacle seen; 1 for robots)
//   r  = clamp(round(r1 + noise.proximity x N(0, 1)), 0, 1023)
//   distance given = d itself when trunc(50 / d^2 - 50) reads r there (so a
//                    saturated 1023 keeps a contact that a plug-in looks for
//                    below 0.05), else the seed formula's inverse of r,
//                    sqrt(50 / (r + 50.5)); nothing in range (1000000.0) for r = 0
// so a plug-in reading the distance through 50 / d^2 - 50 gets r. Ambient:
//   a = clamp(round(trunc(light x 1024) + noise.ambient x N(0, 1)), 0, 1023),
//   light given = a / 1024.
// Wheels: the move s (signed along the heading) and turn t (radians) are
// the wheels' travels L = s - t b / 2, R = s + t b / 2 (b = 0.455), each
// scaled by 1 + noise.wheels x N(0, 1); s' = (L' + R') / 2, t' = (R' - L') / b.
// Draws, in a tick, robot by robot: its eight proximity draws (sensor 0 to
// 7), its eight ambient draws, then after its Step its two wheels (left,
// right); each only when its sd is above 0.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "NoiseSource.h"
#include "ObstacleIndex.h"
#include "ProximityModel.h"
#include "Robot.h"
#include "World.h"

// The primitive a sensor's distance came from (an index into the obstacle
// index's list), or one of these.
inline constexpr std::uint32_t kSourceNone = 0xffffffffu;
inline constexpr std::uint32_t kSourceRobot = 0xfffffffeu;

class CSensorReality {
 public:
  // Whether a world needs one: a model other than the seed's, any noise, or
  // a reflectance other than 1. Without, the simulation keeps none.
  static bool Needed(const CWorld& world);
  // Whether any obstacle's reflectance differs from 1 (then the sensors
  // tell which primitive each distance came from).
  static bool AnyReflectance(const CWorld& world);

  CSensorReality(const CWorld& world, const std::vector<CPrimitive>& primitives);

  void Seed(std::uint64_t seed) { Noise.Seed(seed); }
  void AddRobot() { True.emplace_back(); }

  // Turns the robot's exact distances and lights into what its plug-in is
  // given, keeping the exact distances. `sources` tells what each came from
  // (empty without reflectances).
  void Apply(CRobot& robot, std::span<const std::uint32_t> sources);
  // Perturbs a pose change as two wheels with noisy travels would.
  void PerturbMove(const CRobot& robot, std::array<double, 6>& delta);

  // The reading the model gives at a true distance off an obstacle of
  // reflectance `reflectance`, before noise.
  int ModelReading(double distance, double reflectance = 1.0) const;
  // The distance whose seed formula reading is `reading`.
  double SeedDistance(int reading) const;

  const std::array<double, kSensorCount>& TrueDistances(std::size_t robot) const {
    return True[robot];
  }

 private:
  double Reflectance(std::uint32_t source) const;

  motion::CProximityModel Model;
  CNoise Sd;
  std::vector<double> PrimitiveReflectance;                 // by primitive
  std::array<double, motion::kMaxProximity + 1> Inverse{};  // SeedDistance by reading
  CNoiseSource Noise;
  std::vector<std::array<double, kSensorCount>> True;  // by robot
};
