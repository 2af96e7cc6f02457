/*
 * Turns distances into sensor readings and back, by the seed formula or by straight-line
 * interpolation in a calibration table. The forward path scales world units to millimetres, finds
 * the table segment and rounds; the inverse clamps the reading, finds the nearest place that gives
 * it, scales back and tries the result against the forward function. The lookups take a
 * well-formed table for granted, so the two checks belong before a user's points and factor are
 * used.
 */
#include "ProximityModel.h"

#include <cmath>
#include <sstream>
#include <utility>

#include "SensorModel.h"

namespace motion {

namespace {

int ClampReading(int reading) {
  if (reading < 0) return 0;
  return reading > kMaxProximity ? kMaxProximity : reading;
}

std::string Ordinal(std::size_t index) { return "point " + std::to_string(index + 1); }

// Stream formatting gives "10" where std::to_string would give "10.000000"; the wording of the
// messages depends on it.
std::string Number(double value) {
  std::ostringstream out;
  out << value;
  return out.str();
}

// Where in millimetres a table's interpolation comes to the reading r, for r
// between the table's lowest and highest reading: the nearest such place.
double TableMm(const std::vector<CCalibrationPoint>& points, double r) {
  // Walks from near to far, so the first segment holding r wins. In the Khepera table 170 lies
  // between 190 at 40 mm and 150 at 50 mm: 40 + (-20) x 10 / (-40) = 45 mm.
  for (std::size_t i = 0; i + 1 < points.size(); ++i) {
    const CCalibrationPoint& a = points[i];
    const CCalibrationPoint& b = points[i + 1];
    if (r > a.Reading || r < b.Reading) continue;
    // A flat stretch would divide by zero below, so it answers with its near end.
    if (a.Reading == b.Reading || r == a.Reading) return a.Mm;
    return a.Mm + (r - a.Reading) * (b.Mm - a.Mm) / (b.Reading - a.Reading);
  }
  return points.back().Mm;
}

// The distance worked out may lie a rounding error beyond the band that
// reads r (at a table's far end, beyond it reads 0): stepped nearer by the
// least amounts until it reads r. Readings do not fall as a distance shrinks.
double Settle(const CProximityModel& model, double distance, int reading) {
  for (int k = 0; k < 64 && ProximityReading(model, distance) < reading; ++k) {
    distance = std::nextafter(distance, 0.0);
  }
  return distance;
}

}  // namespace

CProximityModel SeedProximity() { return {}; }

CProximityModel KheperaProximity(double mmPerUnit) {
  return {EProximityKind::Table,
          "khepera",
          {{8, 1023},
           {10, 1000},
           {20, 450},
           {30, 275},
           {40, 190},
           {50, 150},
           {60, 125},
           {70, 110},
           {80, 100},
           {90, 90},
           {100, 80}},
          mmPerUnit};
}

CProximityModel TableProximity(std::vector<CCalibrationPoint> points, double mmPerUnit) {
  return {EProximityKind::Table, "table", std::move(points), mmPerUnit};
}

std::string CheckCalibration(const std::vector<CCalibrationPoint>& points) {
  if (points.size() < 2) {
    return "needs at least two points, found " + std::to_string(points.size());
  }
  for (std::size_t i = 0; i < points.size(); ++i) {
    const CCalibrationPoint& p = points[i];
    // The finite test is needed for not-a-number, which passes the comparison with 0 unnoticed.
    if (!std::isfinite(p.Mm) || p.Mm < 0.0) {
      return Ordinal(i) + ": the distance must be a finite number of mm, 0 or more, found " +
             Number(p.Mm);
    }
    if (!std::isfinite(p.Reading) || p.Reading < 0.0 || p.Reading > kMaxProximity) {
      return Ordinal(i) + ": the reading must lie between 0 and 1023, found " + Number(p.Reading);
    }
    if (i == 0) continue;
    const CCalibrationPoint& before = points[i - 1];
    // Equal distances are refused because their difference is the divisor in TableReadingAtMm;
    // equal readings are allowed.
    if (p.Mm <= before.Mm) {
      return Ordinal(i) + ": distances must increase, found " + Number(p.Mm) + " mm after " +
             Number(before.Mm) + " mm";
    }
    if (p.Reading > before.Reading) {
      return Ordinal(i) + ": readings must not increase, found " + Number(p.Reading) + " after " +
             Number(before.Reading);
    }
  }
  return {};
}

std::string CheckMmPerUnit(double mmPerUnit) {
  if (std::isfinite(mmPerUnit) && mmPerUnit > 0.0) return {};
  return "must be a number above 0, found " + Number(mmPerUnit);
}

int TableReadingAtMm(const std::vector<CCalibrationPoint>& points, double mm) {
  // The negated comparison also catches not-a-number, which then reads like the closest distance.
  if (!(mm > points.front().Mm)) return static_cast<int>(std::floor(points.front().Reading + 0.5));
  for (std::size_t i = 0; i + 1 < points.size(); ++i) {
    const CCalibrationPoint& a = points[i];
    const CCalibrationPoint& b = points[i + 1];
    if (mm > b.Mm) continue;
    // Halves round up: 12.5 mm in the Khepera table is 1000 - 550 x 2.5 / 10 = 862.5, which reads
    // 863.
    const double r = a.Reading + (b.Reading - a.Reading) * (mm - a.Mm) / (b.Mm - a.Mm);
    return static_cast<int>(std::floor(r + 0.5));
  }
  return 0;
}

int ProximityReading(const CProximityModel& model, double distance) {
  // Calls the one-argument overload from SensorModel.h, not itself; MmPerUnit plays no part here.
  if (model.Kind == EProximityKind::Seed) return ProximityReading(distance);
  return TableReadingAtMm(model.Points, distance * model.MmPerUnit);
}

double SeedProximityDistance(int reading) {
  const int r = ClampReading(reading);
  if (r == 0) return kNothingInRange;
  // Truncation gives r for 50 / d^2 - 50 from r up to r + 1; solving for r + 0.5 leaves the most
  // room for rounding on both sides.
  return std::sqrt(kProximityScale / (static_cast<double>(r) + (kProximityScale + 0.5)));
}

double ProximityDistance(const CProximityModel& model, int reading) {
  const int r = ClampReading(reading);
  if (r == 0) return kNothingInRange;
  if (model.Kind == EProximityKind::Seed) return Settle(model, SeedProximityDistance(r), r);
  const std::vector<CCalibrationPoint>& points = model.Points;
  // Above the table's highest reading or below its lowest, the nearest or
  // the farthest point it knows.
  if (r > points.front().Reading) return points.front().Mm / model.MmPerUnit;
  // The target is 1, not r: past the last point the reading drops straight to 0, so anything above
  // 0 shows that the distance is back inside the table.
  if (r < points.back().Reading) return Settle(model, points.back().Mm / model.MmPerUnit, 1);
  return Settle(model, TableMm(points, r) / model.MmPerUnit, r);
}

double AmbientLight(int reading) { return static_cast<double>(reading) / kAmbientScale; }

}  // namespace motion
