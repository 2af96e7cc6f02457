// The world's sensor model, reflectances and seeded noise: what the plug-ins
// are given, read back through the seed's formula.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "PluginLoader.h"
#include "SensorModel.h"
#include "SensorReality.h"
#include "Simulation.h"
#include "TestPaths.h"
#include "Trace.h"
#include "WorldFile.h"

namespace {

// A parse failure is recorded as a test failure but doesn't stop the test: the caller still gets w
// in whatever state the loader left it. "w.json" is only the name that error messages start with.
CWorld LoadWorld(const std::string& text) {
  CWorld w;
  std::string error;
  EXPECT_TRUE(LoadWorldFromBuffer(text, "w.json", w, error)) << error;
  return w;
}

// An open arena with a box whose near face lies `gap` in front of the
// robot's front sensors (the robot at the origin, heading 0: +z forward).
CWorld BoxAhead(double gap, const std::string& extra = "", const std::string& box = "") {
  // The sum is the body radius, the gap and half the box's depth of 1. A gap of 0.1 puts the
  // centre at z = 0.85 and the near face at 0.35, which is 0.1 ahead of the rim at 0.25.
  const double z = 0.25 + gap + 0.5;
  // Both extras are spliced into the JSON as they are: `extra` must end with a comma, since
  // "boxes" follows it, and `box` must begin with one, since it follows the size.
  return LoadWorld(R"({"arena": {"walled": false}, "robots": [{"start": [0, 0]}], )" + extra +
                   R"("boxes": [{"center": [0, )" + std::to_string(z) + R"(], "size": [4, 1])" +
                   box + "}]}");
}

// Turns the distances a robot's plug-in would be given back into whole readings with the seed's
// formula, so that tests can compare readings instead of distances.
std::array<int, kSensorCount> SeedReadings(const CRobot& r) {
  std::array<int, kSensorCount> out{};
  for (int i = 0; i < kSensorCount; ++i) out[i] = motion::ProximityReading(r.Sensors[i].distance);
  return out;
}

TEST(SensorReality, WithoutSettingsTheSimulationKeepsNoneAndTheWorldIsWrittenAsBefore) {
  const CWorld plain = DefaultWorld();
  // The same world is asked twice: the static check says no model is needed, and the simulation
  // built from it must then hold a null Reality(). Other tests rely on that null to tell plain
  // worlds from modelled ones.
  EXPECT_FALSE(CSensorReality::Needed(plain));
  CSimulation sim(plain, 10);
  EXPECT_EQ(sim.Reality(), nullptr);
  EXPECT_EQ(WorldToJson(plain).find("noise"), std::string::npos);
  EXPECT_EQ(WorldToJson(plain).find("reflectance"), std::string::npos);
  EXPECT_EQ(WorldToJson(plain).find("proximity"), std::string::npos);
}

TEST(SensorReality, SettingsReadBackFromTheWorldTheyWrite) {
  const CWorld w = LoadWorld(R"({
    "robot": {"proximity": [[5, 1000], [40, 300], [90, 0]], "mm_per_unit": 100},
    "noise": {"proximity": 20, "ambient": 3, "wheels": 0.05},
    "walls": [{"from": [-3, 3], "to": [3, 3], "reflectance": 0.25}],
    "boxes": [{"center": [5, 5], "size": [1, 1], "reflectance": 0.5}],
    "cylinders": [{"center": [-5, 5], "radius": 1, "reflectance": 2}]})");
  EXPECT_EQ(w.Robot.Proximity.Kind, motion::EProximityKind::Table);
  EXPECT_EQ(w.Robot.Proximity.MmPerUnit, 100.0);
  EXPECT_EQ(w.Noise.Proximity, 20.0);
  EXPECT_EQ(w.Noise.Ambient, 3.0);
  EXPECT_EQ(w.Noise.Wheels, 0.05);
  EXPECT_EQ(w.Walls[0].Reflectance, 0.25);
  EXPECT_EQ(w.Boxes[0].Reflectance, 0.5);
  EXPECT_EQ(w.Cylinders[0].Reflectance, 2.0);
  const CWorld back = LoadWorld(WorldToJson(w));
  // Comparing the two texts covers the settings together, but one that the writer left out would
  // be missing from both. The table's points are therefore also checked in the world that was read
  // back.
  EXPECT_EQ(WorldToJson(back), WorldToJson(w));
  ASSERT_EQ(back.Robot.Proximity.Points.size(), 3u);
  EXPECT_EQ(back.Robot.Proximity.Points[1].Mm, 40.0);
  EXPECT_EQ(back.Robot.Proximity.Points[1].Reading, 300.0);
  EXPECT_EQ(LoadWorld(R"({"robot": {"proximity": "khepera"}})").Robot.Proximity.Name, "khepera");
}

TEST(SensorReality, BadSettingsAreRefusedWithTheirPaths) {
  struct Case {
    const char* Name;
    const char* Text;
    const char* Error;
  };
  const Case cases[] = {
      {"an unknown model", R"({"robot": {"proximity": "sharp"}})",
       "w.json: at /robot/proximity: expected \"seed\", \"khepera\" or a table"},
      {"one point", R"({"robot": {"proximity": [[10, 500]]}})",
       "w.json: at /robot/proximity: needs at least two points, found 1"},
      {"distances not increasing", R"({"robot": {"proximity": [[10, 500], [10, 400]]}})",
       "w.json: at /robot/proximity/1: point 2: distances must increase"},
      {"a reading that rises", R"({"robot": {"proximity": [[10, 500], [20, 100], [30, 200]]}})",
       "w.json: at /robot/proximity/2: point 3: readings must not increase"},
      {"a reading out of range", R"({"robot": {"proximity": [[10, 1500], [20, 100]]}})",
       "w.json: at /robot/proximity/1: point 1: the reading must lie between 0 and 1023"},
      {"a point that is no pair", R"({"robot": {"proximity": [[10, 500], 20]}})",
       "w.json: at /robot/proximity/1: expected a point [mm, reading]"},
      {"a zero scale", R"({"robot": {"mm_per_unit": 0}})",
       "w.json: at /robot/mm_per_unit: must be greater than 0"},
      {"negative noise", R"({"noise": {"proximity": -1}})",
       "w.json: at /noise/proximity: must not be negative"},
      {"wheel noise above 1", R"({"noise": {"wheels": 2}})",
       "w.json: at /noise/wheels: must be at most 1"},
      {"an unknown noise", R"({"noise": {"light": 2}})",
       "w.json: at /noise/light: unknown key \"light\" (known keys: proximity, ambient, wheels)"},
      {"a negative reflectance",
       R"({"boxes": [{"center": [5, 5], "size": [1, 1], "reflectance": -1}]})",
       "w.json: at /boxes/0/reflectance: must not be negative"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    CWorld w;
    std::string error;
    // Each text has one bad setting, and the load must return false as well as fill in the error.
    EXPECT_FALSE(LoadWorldFromBuffer(c.Text, "w.json", w, error));
    // Only the start of the message is compared, so a case may give just the part that matters. An
    // error shorter than expected fails the comparison too, as substr stops at its end.
    EXPECT_EQ(error.substr(0, std::string(c.Error).size()), c.Error) << error;
  }
}

TEST(SensorReality, KheperaGivesItsPointsExactlyAndInterpolatesBetweenThem) {
  const CWorld w = LoadWorld(R"({"robot": {"proximity": "khepera"}})");
  const CSensorReality model(w, {});
  const double mm[] = {8, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100};
  const int reading[] = {1023, 1000, 450, 275, 190, 150, 125, 110, 100, 90, 80};
  for (std::size_t i = 0; i < std::size(mm); ++i) {
    SCOPED_TRACE(mm[i]);
    // ModelReading takes world units, and this model has 110 mm to a unit: 20 mm goes in as about
    // 0.1818 and must come out as exactly 450.
    EXPECT_EQ(model.ModelReading(mm[i] / 110.0), reading[i]);
  }
  // The two ends of the table behave differently: nearer than the first point the reading stays at
  // 1023, while past the last it drops from 80 straight to 0.
  EXPECT_EQ(model.ModelReading(2.0 / 110.0), 1023);  // closer than 8 mm
  EXPECT_EQ(model.ModelReading(15.0 / 110.0), 725);  // halfway from 1000 to 450
  EXPECT_EQ(model.ModelReading(45.0 / 110.0), 170);  // halfway from 190 to 150
  EXPECT_EQ(model.ModelReading(101.0 / 110.0), 0);   // beyond the table
  EXPECT_EQ(model.ModelReading(1000000.0), 0);       // nothing in range
  // A user's table, at another scale.
  const CWorld own =
      LoadWorld(R"({"robot": {"proximity": [[0, 800], [50, 200]], "mm_per_unit": 50}})");
  const CSensorReality table(own, {});
  EXPECT_EQ(table.ModelReading(0.0), 800);
  // At 50 mm to a unit, 0.5 is 25 mm, halfway from 800 down to 200. At 1.01 the distance is 50.5
  // mm, past the last point, so the reading is 0 although that point reads 200.
  EXPECT_EQ(table.ModelReading(0.5), 500);  // 25 mm
  EXPECT_EQ(table.ModelReading(1.0), 200);  // 50 mm
  EXPECT_EQ(table.ModelReading(1.01), 0);
}

TEST(SensorReality, TheDistanceGivenReadsBackAsTheModelsReadingForEveryReading) {
  const CSensorReality model(DefaultWorld(), {});
  for (int r = 0; r <= motion::kMaxProximity; ++r) {
    SCOPED_TRACE(r);
    // SeedDistance has to be an exact inverse at whole readings: a distance that rounds to a
    // neighbouring reading would give plug-ins a value the model never produced.
    EXPECT_EQ(motion::ProximityReading(model.SeedDistance(r)), r);
  }
  // And through a whole refresh: the khepera model at true distances from
  // contact to beyond range, every sensor's distance reads back as the
  // model's reading of the true one.
  for (double gap = 0.0; gap < 1.2; gap += 0.0173) {
    SCOPED_TRACE(gap);
    // The gaps run to about 1.19 units, or 131 mm, past the table's last point at 100 mm, so the
    // zero case below is reached by the front sensors too.
    CSimulation sim(BoxAhead(gap, R"("robot": {"proximity": "khepera"}, )"), 10);
    CRobot& r = sim.AddRobot(sim.World().Robots[0], static_cast<TrivaneInterface*>(nullptr));
    sim.RefreshSensors(r);
    const auto& exact = sim.Reality()->TrueDistances(0);
    for (int i = 0; i < kSensorCount; ++i) {
      const int wanted = sim.Reality()->ModelReading(exact[i]);
      EXPECT_EQ(motion::ProximityReading(r.Sensors[i].distance), wanted) << "sensor " << i;
      if (wanted == 0) {
        // Many distances may read as 0, but a plug-in must get exactly the value that means no
        // obstacle.
        EXPECT_EQ(r.Sensors[i].distance, 1000000.0);
      }
    }
  }
}

TEST(SensorReality, NoisyReadingsHaveTheModelsMeanAndSd) {
  // A box 20 mm ahead of the rim: a front sensor's reading lies well inside
  // 0 ... 1023, so that no draw is cut.
  const CWorld w =
      BoxAhead(20.0 / 110.0, R"("robot": {"proximity": "khepera"}, "noise": {"proximity": 20}, )");
  CSimulation sim(w, 10);
  CRobot& r = sim.AddRobot(w.Robots[0], static_cast<TrivaneInterface*>(nullptr));
  const int sensor = 2;
  sim.RefreshSensors(r);
  const int model = sim.Reality()->ModelReading(sim.Reality()->TrueDistances(0)[sensor]);
  // With a standard deviation of 20, these bounds keep the model's reading at least ten deviations
  // from 0 and from 1023. Cut draws would shift the mean and shrink the spread.
  ASSERT_GT(model, 200);
  ASSERT_LT(model, 800);
  const int n = 10000;
  double sum = 0.0, squares = 0.0;
  for (int k = 0; k < n; ++k) {
    // The robot stands still, so the readings differ only by the fresh noise drawn at each
    // refresh.
    sim.RefreshSensors(r);
    const double v = motion::ProximityReading(r.Sensors[sensor].distance);
    sum += v;
    squares += v * v;
  }
  const double mean = sum / n, sd = std::sqrt((squares - n * mean * mean) / (n - 1));
  // Rounding to whole readings adds a uniform error of variance 1/12.
  const double expectedSd = std::sqrt(20.0 * 20.0 + 1.0 / 12.0);
  // The limits are three standard errors: about 0.6 of a reading for the mean and 0.42 for the
  // standard deviation.
  EXPECT_NEAR(mean, model, 3.0 * expectedSd / std::sqrt(n));
  EXPECT_NEAR(sd, expectedSd, 3.0 * expectedSd / std::sqrt(2.0 * n));
}

TEST(SensorReality, AReflectanceOfAHalfHalvesTheReadingsABoxCauses) {
  for (double gap : {0.02, 0.1, 0.3, 0.6}) {
    SCOPED_TRACE(gap);
    CSimulation bright(BoxAhead(gap, "", R"(, "reflectance": 1)"), 10);
    CSimulation dark(BoxAhead(gap, "", R"(, "reflectance": 0.5)"), 10);
    // A reflectance of 1 needs no model, so the bright world gives plain true distances, which
    // serve as the reference for the dark one.
    ASSERT_EQ(bright.Reality(), nullptr);
    ASSERT_NE(dark.Reality(), nullptr);
    CRobot& a = bright.AddRobot(bright.World().Robots[0], static_cast<TrivaneInterface*>(nullptr));
    CRobot& b = dark.AddRobot(dark.World().Robots[0], static_cast<TrivaneInterface*>(nullptr));
    const auto full = SeedReadings(a), half = SeedReadings(b);
    int seen = 0;
    for (int i = 0; i < kSensorCount; ++i) {
      // Halves round up: a full reading of 101 gives 50.5 and so 51.
      EXPECT_EQ(half[i], static_cast<int>(std::floor(full[i] * 0.5 + 0.5))) << "sensor " << i;
      seen += full[i] > 0 ? 1 : 0;
      // Reflectance changes only the distance handed to the plug-in. The true distance kept beside
      // it must equal the bright world's exactly.
      EXPECT_EQ(dark.Reality()->TrueDistances(0)[i], a.Sensors[i].distance);
    }
    // Without this the test could pass with sensors that see nothing, as half of 0 is 0.
    EXPECT_GE(seen, 2);
  }
}

// A run of the simulated Khepera in a noisy world, hashed.
std::uint64_t NoisyRunHash(std::uint64_t seed) {
  CWorld w = DefaultWorld();
  std::string error;
  EXPECT_TRUE(LoadWorldFromBuffer(
      R"({"robot": {"proximity": "khepera"}, "noise": {"proximity": 20, "ambient": 5, "wheels": 0.05}})",
      "w.json", w, error));
  // Declared before the simulation so that it is destroyed after it: the simulation is only lent
  // the plug-in object.
  CPluginObjects objects;
  CSimulation sim(w, 10);
  // AddRobot already fills the robot's sensors, so the seed is set before it.
  sim.SeedNoise(seed);
  sim.AddRobot(w.Robots[0],
               objects.Create(std::string(TRIVANE_PLUGIN_DIR) + "/DLL_Umbra.so", error));
  CTraceWriter trace;
  trace.Open("", 1, error);
  for (int i = 0; i < 3000; ++i) {
    sim.Tick();
    // Recording after every one of the 3000 ticks, 30 s of simulated time, lets a difference at
    // any recorded tick reach the hash.
    trace.Record(sim);
  }
  return trace.Hash();
}

TEST(SensorReality, TheSameSeedGivesTheSameNoisyRunAndAnotherSeedAnother) {
  const std::uint64_t one = NoisyRunHash(1);
  // Each call builds its own world, plug-in object and simulation, so equal hashes also show that
  // nothing carries over from the run before.
  EXPECT_EQ(NoisyRunHash(1), one);
  EXPECT_NE(NoisyRunHash(2), one);
  EXPECT_NE(NoisyRunHash(3), NoisyRunHash(2));
}

}  // namespace
