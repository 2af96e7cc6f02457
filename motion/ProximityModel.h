// Proximity sensor models: a distance in world units becomes a reading of
// 0 ... 1023, and a reading becomes the distance that gives it.
//
//   seed:  reading = trunc(clamp(50 / d^2 - 50, 0, 1023))   (SensorModel.h)
//          distance(0) = nothing in range (1000000.0)
//          distance(r) = sqrt(50 / (r + 50.5)) for 1 <= r <= 1023, the middle
//                        of the band of distances that read r
//   table: points (mm_i, r_i), distances increasing, readings not increasing;
//          mm = d x MmPerUnit,
//          reading = r_0 at mm <= mm_0,
//                    round(r_i + (r_i+1 - r_i) (mm - mm_i) / (mm_i+1 - mm_i))
//                      for mm_i < mm <= mm_i+1,
//                    0 beyond the last point;
//          distance(0) = nothing in range,
//          distance(r) = the nearest mm at which the interpolation is r, over
//                        MmPerUnit, for r between the lowest and the highest
//                        reading of the table; above the highest, the first
//                        point's distance, and between 0 and the lowest (a
//                        reading fainter than the table holds), the last
//                        point's distance.
//   "khepera" is the table 1023 at 8 mm and closer, 1000 at 10, 450 at 20,
//   275 at 30, 190 at 40, 150 at 50, 125 at 60, 110 at 70, 100 at 80, 90 at
//   90, 80 at 100, 0 beyond.
//
// The host uses a model for what a sensor reads, and the driver of a real
// robot uses its inverse to hand a plug-in the distance a reading stands for.
#pragma once

#include <string>
#include <vector>

namespace motion {

// What a sensor reports with nothing in range.
inline constexpr double kNothingInRange = 1000000.0;
// World units to millimetres by default: the body's radius of 0.25 units is
// the Khepera's 27.5 mm.
inline constexpr double kDefaultMmPerUnit = 110.0;
inline constexpr int kMaxProximity = 1023;

// One calibration point: the reading a sensor gives at a distance in mm.
struct CCalibrationPoint {
  double Mm;
  double Reading;
};

enum class EProximityKind { Seed, Table };

// A proximity model: the seed's formula or a calibration table.
struct CProximityModel {
  EProximityKind Kind = EProximityKind::Seed;
  std::string Name = "seed";              // "seed", "khepera" or "table"
  std::vector<CCalibrationPoint> Points;  // a table's points
  double MmPerUnit = kDefaultMmPerUnit;
};

CProximityModel SeedProximity();
CProximityModel KheperaProximity(double mmPerUnit = kDefaultMmPerUnit);
// A user's table; check it first with CheckCalibration.
CProximityModel TableProximity(std::vector<CCalibrationPoint> points,
                               double mmPerUnit = kDefaultMmPerUnit);

// Why a table cannot be a model (empty when it can): fewer than two points,
// a distance that is negative, not finite or not above the one before, a
// reading outside 0 ... 1023 or above the one before.
std::string CheckCalibration(const std::vector<CCalibrationPoint>& points);
// Why a millimetres-per-unit factor cannot be used (empty when it can).
std::string CheckMmPerUnit(double mmPerUnit);

// The reading at a distance in world units.
int ProximityReading(const CProximityModel& model, double distance);
// A table's reading at a distance in millimetres.
int TableReadingAtMm(const std::vector<CCalibrationPoint>& points, double mm);
// The distance in world units a reading stands for; readings below 0 count as
// 0 and above 1023 as 1023.
double ProximityDistance(const CProximityModel& model, int reading);

// The seed's inverse on its own: sqrt(50 / (r + 50.5)), nothing in range at 0.
double SeedProximityDistance(int reading);
// The ambient reading's inverse: light = reading / 1024 (exact).
double AmbientLight(int reading);

}  // namespace motion
