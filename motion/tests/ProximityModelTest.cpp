/*
 * Checks the proximity models in both directions: distance to reading against known values,
 * reading to distance by feeding the result back through the forward function, and the wording of
 * the calibration checks. Three constant models, the seed, the Khepera table and a user's table,
 * are shared by the tests and only read, so the tests can run in any order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "ProximityModel.h"
#include "SensorModel.h"

namespace {

using motion::CCalibrationPoint;
using motion::CProximityModel;

const CProximityModel kSeed = motion::SeedProximity();
const CProximityModel kKhepera = motion::KheperaProximity();
// A user's table with a flat stretch and a tail that reaches 0.
const CProximityModel kUser = motion::TableProximity({{5, 900}, {15, 600}, {25, 600}, {60, 0}});

}  // namespace

TEST(ProximityModel, SeedModelIsTheSeedFormula) {
  // The range covers both clamps: 0 divides to infinity and reads 1023, and distances past 1 come
  // out negative and read 0.
  for (double d = 0.0; d < 1.5; d += 0.0137) {
    SCOPED_TRACE(d);
    EXPECT_EQ(motion::ProximityReading(kSeed, d), motion::ProximityReading(d));
  }
}

TEST(ProximityModel, KheperaTableGivesItsPointsAndInterpolatesBetweenThem) {
  struct Case {
    double mm;
    int reading;
  };
  // The cases at 9 and 12.5 mm land on halves, 1011.5 and 862.5, and pin rounding upwards. 100 mm
  // still belongs to the last segment and reads 80, while 100.01 is already past the table; -3
  // counts as closer than the first point.
  const Case cases[] = {
      {0, 1023}, {8, 1023}, {9, 1012},   {10, 1000}, {15, 725},  {20, 450},   {30, 275},
      {40, 190}, {45, 170}, {50, 150},   {60, 125},  {70, 110},  {80, 100},   {90, 90},
      {95, 85},  {100, 80}, {100.01, 0}, {150, 0},   {-3, 1023}, {12.5, 863},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mm);
    EXPECT_EQ(motion::TableReadingAtMm(kKhepera.Points, c.mm), c.reading);
  }
  // In world units through 110 mm a unit: the body's radius of 0.25 is 27.5 mm.
  EXPECT_EQ(motion::ProximityReading(kKhepera, 0.25), 319);  // 450 - 175 x 0.75 = 318.75
  EXPECT_EQ(motion::ProximityReading(kKhepera, motion::kNothingInRange), 0);
  EXPECT_EQ(motion::ProximityReading(kKhepera, std::numeric_limits<double>::infinity()), 0);
  EXPECT_EQ(motion::ProximityReading(motion::KheperaProximity(40.0), 0.5), 450);  // 20 mm
}

// Every reading a robot can give comes back from the distance handed for it.
TEST(ProximityModel, ReadingToDistanceToReadingRoundTripsForEveryReading) {
  const struct {
    const char* name;
    const CProximityModel& model;
    int fainter;  // readings 1 ... fainter - 1 lie below the table's lowest
  } models[] = {{"seed", kSeed, 1}, {"khepera", kKhepera, 80}, {"user", kUser, 1}};
  for (const auto& m : models) {
    SCOPED_TRACE(m.name);
    // Starts above the distance for reading 0, so that the first comparison holds; r = 0 goes on
    // to the common checks below.
    double nearer = motion::kNothingInRange + 1.0;
    for (int r = 0; r <= motion::kMaxProximity; ++r) {
      SCOPED_TRACE(r);
      const double d = motion::ProximityDistance(m.model, r);
      ASSERT_TRUE(std::isfinite(d));
      if (r == 0) {
        EXPECT_EQ(d, motion::kNothingInRange);
      } else if (r < m.fainter) {
        // Fainter than the table: the farthest distance it knows, which reads
        // the table's lowest reading.
        EXPECT_EQ(motion::ProximityReading(m.model, d), m.fainter);
        // Skips the round trip, which cannot hold here: Khepera readings 1 to 79 all share the 100
        // mm distance and read 80.
        continue;
      }
      // Reached only by the user's table, whose first point reads 900: 901 to 1023 all give its 5
      // mm, which reads 900 again.
      if (m.model.Kind == motion::EProximityKind::Table && r > m.model.Points.front().Reading) {
        EXPECT_EQ(d, m.model.Points.front().Mm / m.model.MmPerUnit);
        continue;
      }
      // Exact equality works for interpolated distances because the reading is rounded: an error
      // in the last bits of the distance is far smaller than half a reading.
      EXPECT_EQ(motion::ProximityReading(m.model, d), r);
      // A higher reading stands for a distance no farther.
      EXPECT_LE(d, nearer);
      nearer = d;
    }
  }
}

TEST(ProximityModel, ReadingsOutsideTheRangeCountAsItsEnds) {
  for (const CProximityModel* model : {&kSeed, &kKhepera}) {
    EXPECT_EQ(motion::ProximityDistance(*model, -5), motion::kNothingInRange);
    // 5000 must be clamped before the model is chosen, so both kinds are tried.
    EXPECT_EQ(motion::ProximityDistance(*model, 5000), motion::ProximityDistance(*model, 1023));
  }
  EXPECT_DOUBLE_EQ(motion::SeedProximityDistance(150), std::sqrt(50.0 / 200.5));
  // Exact comparison is possible since a reading that is a table point gives that point's whole
  // millimetres: for 450, 10 + (-550) x 10 / (-550) = 20.
  EXPECT_EQ(motion::ProximityDistance(kKhepera, 1023), 8.0 / 110.0);
  EXPECT_EQ(motion::ProximityDistance(kKhepera, 450), 20.0 / 110.0);
  EXPECT_EQ(motion::ProximityDistance(kUser, 600), 15.0 / 110.0);  // the flat stretch's start
  EXPECT_EQ(motion::ProximityDistance(kUser, 1000), 5.0 / 110.0);  // above the table
}

TEST(ProximityModel, AmbientLightInvertsTheAmbientReading) {
  // Dividing by 1024, a power of two, loses no bits, so truncation cannot fall one short. 4000 and
  // -7 show that neither direction clamps to the proximity range.
  for (int r : {0, 1, 5, 512, 1023, 1024, 4000, -7}) {
    SCOPED_TRACE(r);
    EXPECT_EQ(motion::AmbientReading(motion::AmbientLight(r)), r);
  }
}

TEST(ProximityModel, CheckCalibrationNamesWhatIsWrong) {
  struct Case {
    std::vector<CCalibrationPoint> points;
    std::string reason;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Each faulty table breaks one rule, and the whole message is compared, including the point's
  // number counted from 1. The pair with equal readings passes while the pair with equal distances
  // fails, which fixes where equality is allowed.
  const Case cases[] = {
      {{}, "needs at least two points, found 0"},
      {{{10, 100}}, "needs at least two points, found 1"},
      {{{10, 100}, {20, 50}}, ""},
      {{{10, 100}, {20, 100}}, ""},
      {{{10, 100}, {10, 50}}, "point 2: distances must increase, found 10 mm after 10 mm"},
      {{{10, 100}, {5, 50}}, "point 2: distances must increase, found 5 mm after 10 mm"},
      {{{10, 100}, {20, 150}}, "point 2: readings must not increase, found 150 after 100"},
      {{{-1, 100}, {20, 50}},
       "point 1: the distance must be a finite number of mm, 0 or more, found -1"},
      {{{0, 100}, {nan, 50}},
       "point 2: the distance must be a finite number of mm, 0 or more, found nan"},
      {{{0, 1024}, {10, 50}}, "point 1: the reading must lie between 0 and 1023, found 1024"},
      {{{0, 100}, {10, -1}}, "point 2: the reading must lie between 0 and 1023, found -1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    EXPECT_EQ(motion::CheckCalibration(c.points), c.reason);
  }
  // The built-in table is held to the same rules as a user's.
  EXPECT_EQ(motion::CheckCalibration(kKhepera.Points), "");
  EXPECT_EQ(motion::CheckMmPerUnit(110.0), "");
  // Zero is refused as well as negative values, since ProximityDistance divides by the factor.
  EXPECT_EQ(motion::CheckMmPerUnit(0.0), "must be a number above 0, found 0");
  EXPECT_EQ(motion::CheckMmPerUnit(-std::numeric_limits<double>::infinity()),
            "must be a number above 0, found -inf");
}
