#include "SensorReality.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "MotionStep.h"
#include "SensorModel.h"

namespace {

int ClampReading(double r) {
  return static_cast<int>(std::clamp(r, 0.0, static_cast<double>(motion::kMaxProximity)));
}

// Rounded to the nearest whole reading, halves away from zero.
double Round(double r) { return std::floor(r + 0.5); }

double ObstacleReflectance(const CWorld& w, const CPrimitive& p) {
  switch (p.Kind) {
    case EObstacleKind::Wall:
      return p.Source < w.Walls.size() ? w.Walls[p.Source].Reflectance : 1.0;
    case EObstacleKind::Box:
      return w.Boxes[p.Source].Reflectance;
    case EObstacleKind::Cylinder:
      return w.Cylinders[p.Source].Reflectance;
    default:
      return 1.0;
  }
}

}  // namespace

bool CSensorReality::AnyReflectance(const CWorld& w) {
  auto unit = [](const auto& item) { return item.Reflectance == 1.0; };
  return !std::all_of(w.Walls.begin(), w.Walls.end(), unit) ||
         !std::all_of(w.Boxes.begin(), w.Boxes.end(), unit) ||
         !std::all_of(w.Cylinders.begin(), w.Cylinders.end(), unit);
}

bool CSensorReality::Needed(const CWorld& w) {
  return w.Robot.Proximity.Kind != motion::EProximityKind::Seed || w.Noise.Any() ||
         AnyReflectance(w);
}

CSensorReality::CSensorReality(const CWorld& world, const std::vector<CPrimitive>& primitives)
    : Model(world.Robot.Proximity), Sd(world.Noise) {
  PrimitiveReflectance.reserve(primitives.size());
  for (const CPrimitive& p : primitives)
    PrimitiveReflectance.push_back(ObstacleReflectance(world, p));
  for (int r = 0; r <= motion::kMaxProximity; ++r)
    Inverse[static_cast<std::size_t>(r)] = motion::ProximityDistance(motion::SeedProximity(), r);
}

double CSensorReality::Reflectance(std::uint32_t source) const {
  return source < PrimitiveReflectance.size() ? PrimitiveReflectance[source] : 1.0;
}

int CSensorReality::ModelReading(double distance, double reflectance) const {
  // Most sensors see nothing most of the time: no table to walk for them.
  if (distance >= motion::kNothingInRange) return 0;
  const int r = motion::ProximityReading(Model, distance);
  if (reflectance == 1.0) return r;
  return ClampReading(Round(static_cast<double>(r) * reflectance));
}

double CSensorReality::SeedDistance(int reading) const {
  return Inverse[static_cast<std::size_t>(std::clamp(reading, 0, motion::kMaxProximity))];
}

void CSensorReality::Apply(CRobot& r, std::span<const std::uint32_t> sources) {
  std::array<double, kSensorCount>& exact = True[r.Index];
  for (int i = 0; i < kSensorCount; ++i) {
    SensorRecord& s = r.Sensors[static_cast<std::size_t>(i)];
    exact[static_cast<std::size_t>(i)] = s.distance;
    const double f = sources.empty() ? 1.0 : Reflectance(sources[static_cast<std::size_t>(i)]);
    int reading = ModelReading(s.distance, f);
    if (Sd.Proximity > 0.0)
      reading = ClampReading(Round(static_cast<double>(reading) + Sd.Proximity * Noise.Gaussian()));
    // The true distance when the seed formula reads the same there (a
    // saturated reading keeps a contact a plug-in may look for), else the
    // middle of the band that reads it.
    if (reading == 0 || motion::ProximityReading(s.distance) != reading)
      s.distance = SeedDistance(reading);
  }
  if (Sd.Ambient > 0.0) {
    for (SensorRecord& s : r.Sensors) {
      const double a = static_cast<double>(motion::AmbientReading(s.light));
      s.light = motion::AmbientLight(ClampReading(Round(a + Sd.Ambient * Noise.Gaussian())));
    }
  }
}

void CSensorReality::PerturbMove(const CRobot& r, std::array<double, 6>& delta) {
  if (!(Sd.Wheels > 0.0)) return;
  const double nl = Noise.Gaussian(), nr = Noise.Gaussian();
  // A refused change stays refused, and a return to the start (every pose
  // value back to 0) stays exact.
  const BodyRecord& now = r.Body;
  const double pose[6] = {now.x, now.y, now.z, now.rotX, now.rotY, now.rotZ};
  bool back = true;
  for (int k = 0; k < 6; ++k) {
    if (!std::isfinite(delta[k])) return;
    back = back && pose[k] + delta[k] == 0.0;
  }
  if (back) return;
  constexpr double kDegree = std::numbers::pi / 180.0;
  const double b = motion::kWheelBase;
  const double turn = delta[4] * kDegree;
  // Forward in the start frame at the middle of the arc: +z at heading 0.
  const double mid = (r.Body.rotY + 0.5 * delta[4]) * kDegree;
  const double fx = std::sin(mid), fz = std::cos(mid);
  const double m = std::hypot(delta[0], delta[2]);
  const double s = delta[0] * fx + delta[2] * fz < 0.0 ? -m : m;
  const double left = (s - 0.5 * turn * b) * (1.0 + Sd.Wheels * nl);
  const double right = (s + 0.5 * turn * b) * (1.0 + Sd.Wheels * nr);
  const double s2 = 0.5 * (left + right);
  if (m > 0.0) {
    const double scale = s2 / s;
    delta[0] *= scale;
    delta[2] *= scale;
  } else {
    delta[0] = s2 * fx;
    delta[2] = s2 * fz;
  }
  delta[4] = (right - left) / b / kDegree;
}
