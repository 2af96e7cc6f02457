#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <limits>
#include <set>
#include <sstream>
#include <string_view>
#include <vector>

#include "PluginLoader.h"
#include "TestPaths.h"
#include "Trace.h"
#include "WorldFile.h"

namespace {

std::string ReadAll(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The homing plug-in driving each robot of `w` for `ticks` ticks of `tickMs`,
// traced into the file `name` in the build folder: the text, rows written
// and robot 0's returns.
struct CHomingTrace {
  std::string Text;
  std::uint64_t Rows = 0;
  std::uint64_t Returns = 0;
};

CHomingTrace HomingRun(const CWorld& w, int tickMs, int ticks, const CTraceFormat& format,
                       const std::string& name) {
  CPluginObjects objects;
  std::string error;
  CSimulation sim(w, tickMs);
  for (const CRobotStart& s : w.Robots)
    sim.AddRobot(s, objects.Create(TestPlugin("homing"), error));
  const std::string path = std::string(TRIVANE_BUILD_DIR) + "/" + name;
  CTraceWriter trace;
  EXPECT_TRUE(trace.Open(path, format, error)) << error;
  for (int i = 0; i < ticks; ++i) {
    sim.Tick();
    trace.Record(sim);
  }
  EXPECT_TRUE(trace.Close());
  return {ReadAll(path), trace.Rows(), sim.Robot(0).Returns};
}

// 60 ticks of 40 ms of one homing robot, back at the start at tick 50,
// keeping every `every`-th tick.
CHomingTrace HomingTrace(int every) {
  CWorld w;
  w.Robot.SensorRays = 1;
  w.Robots.push_back({});
  CTraceFormat format;
  format.Every = every;
  // A file for each thinning: the tests that use this run side by side.
  return HomingRun(w, 40, 60, format, "host_trace_test-" + std::to_string(every) + ".csv");
}

TEST(Trace, RowsHoldTickTimePoseDistancesAndEvents) {
  const CHomingTrace t = HomingTrace(20);
  std::istringstream lines(t.Text);
  std::string header, row;
  std::getline(lines, header);
  EXPECT_EQ(header, "tick,robot,time,x,y,z,rot_x,rot_y,rot_z,d0,d1,d2,d3,d4,d5,d6,d7,events");
  std::vector<std::string> rows;
  while (std::getline(lines, row)) rows.push_back(row);
  // Every 20th tick, and tick 50, on which the robot returned to its start.
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0].rfind("20,0,0.800,", 0), 0u) << rows[0];
  EXPECT_EQ(rows[1].rfind("40,0,1.600,", 0), 0u) << rows[1];
  EXPECT_EQ(rows[2].rfind("50,0,2.000,", 0), 0u) << rows[2];
  EXPECT_EQ(rows[2].substr(rows[2].rfind(',')), ",return");
  EXPECT_EQ(rows[3].rfind("60,0,2.400,", 0), 0u);
  EXPECT_EQ(t.Rows, 4u);
  EXPECT_EQ(t.Returns, 1u);
}

TEST(Trace, EveryTickWritesTheEventRows) {
  const CHomingTrace t = HomingTrace(1);
  EXPECT_EQ(t.Rows, 60u);
  EXPECT_NE(t.Text.find("\n50,0,2.000,0,0,0,0,0,0,1000000,1000000,1000000,1000000,1000000,"
                        "1000000,1000000,1000000,return\n"),
            std::string::npos);
}

TEST(Trace, HeadingsWrapIntoTheHalfOpenCircle) {
  const struct {
    double Degrees;
    double Wrapped;
  } cases[] = {{0.0, 0.0},    {180.0, 180.0},    {-180.0, 180.0}, {540.0, 180.0}, {-190.0, 170.0},
               {359.5, -0.5}, {-31206.0, 114.0}, {720.25, 0.25},  {-0.0, 0.0},    {181.0, -179.0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Degrees);
    EXPECT_EQ(WrapDegrees(c.Degrees), c.Wrapped);
    EXPECT_FALSE(std::signbit(WrapDegrees(c.Degrees)) && WrapDegrees(c.Degrees) == 0.0);
  }
  const double huge = WrapDegrees(8e127);
  EXPECT_GT(huge, -180.0);
  EXPECT_LE(huge, 180.0);
}

// The rows of a run of `ticks` ticks of three wandering robots, one of them
// started turned, with the world columns, keeping every `every`-th tick.
std::string WanderingTrace(int ticks, bool gzip, std::uint64_t& hash, int every = 7) {
  CWorld w = DefaultWorld();
  w.Robots = {{{0, 0}, 0.0, ""}, {{-7, -7}, 135.0, ""}, {{7, 7.5}, -100.0, ""}};
  CPluginObjects objects;
  std::string error;
  CSimulation sim(w, 10);
  for (const CRobotStart& s : w.Robots)
    sim.AddRobot(s, objects.Create(TestPlugin("wander"), error));
  const std::string path = std::string(TRIVANE_BUILD_DIR) + "/host_trace_world-" +
                           std::to_string(every) + (gzip ? ".csv.gz" : ".csv");
  CTraceWriter trace, hashOnly;
  CTraceFormat format;
  format.Every = every;
  format.WorldColumns = true;
  format.Gzip = gzip;
  EXPECT_TRUE(trace.Open(path, format, error)) << error;
  EXPECT_TRUE(hashOnly.Open("", format, error)) << error;
  for (int i = 0; i < ticks; ++i) {
    sim.Tick();
    trace.Record(sim);
    hashOnly.Record(sim);
  }
  EXPECT_TRUE(trace.Close());
  hash = hashOnly.Hash();
  if (!gzip) return ReadAll(path);
  std::string text;
  gzFile in = gzopen(path.c_str(), "rb");
  char buffer[65536];
  for (int n; (n = gzread(in, buffer, sizeof buffer)) > 0;) text.append(buffer, n);
  gzclose(in);
  return text;
}

TEST(Trace, WorldColumnsStayInRangeOverALongRunAndGzipHoldsTheSameText) {
  std::uint64_t plainHash = 0, gzipHash = 0;
  const std::string text = WanderingTrace(30000, false, plainHash);
  EXPECT_EQ(WanderingTrace(30000, true, gzipHash), text);
  // A writer without a file hashes the very text the file holds.
  std::uint64_t fnv = 14695981039346656037ull;
  for (unsigned char c : text) fnv = (fnv ^ c) * 1099511628211ull;
  EXPECT_EQ(plainHash, fnv);
  EXPECT_EQ(gzipHash, plainHash);
  std::istringstream lines(text);
  std::string header, row;
  std::getline(lines, header);
  EXPECT_EQ(header,
            "tick,robot,time,x,y,z,rot_x,rot_y,rot_z,world_x,world_z,world_heading,d0,d1,d2,d3,"
            "d4,d5,d6,d7,events");
  std::size_t rows = 0, eventRows = 0;
  std::set<double> eventTicks, otherTicks;  // ticks kept for their events, and their rows' ticks
  double lowest = 0.0, highest = 0.0;
  while (std::getline(lines, row)) {
    if (row.back() != ',') ++eventRows;
    std::vector<double> v;
    std::istringstream fields(row);
    for (std::string f; std::getline(fields, f, ',') && v.size() < 12;) v.push_back(std::stod(f));
    ASSERT_EQ(v.size(), 12u) << row;
    const double heading = v[11];
    ASSERT_GT(heading, -180.0) << row;
    ASSERT_LE(heading, 180.0) << row;
    EXPECT_EQ(heading, WrapDegrees((v[1] == 0 ? 0.0 : v[1] == 1 ? 135.0 : -100.0) + v[7]));
    // Inside the walled 20 x 20 arena.
    ASSERT_LT(std::fabs(v[9]), 10.0) << row;
    ASSERT_LT(std::fabs(v[10]), 10.0) << row;
    lowest = std::min(lowest, v[7]);
    highest = std::max(highest, v[7]);
    if (static_cast<std::uint64_t>(v[0]) % 7 == 0)
      ++rows;
    else
      (row.back() != ',' ? eventTicks : otherTicks).insert(v[0]);
  }
  // Every 7th tick's rows, and the rows of ticks between that hold an event.
  EXPECT_EQ(rows, 3u * (30000 / 7));
  EXPECT_GT(eventRows, 0u);
  for (double tick : otherTicks) EXPECT_TRUE(eventTicks.count(tick)) << "tick " << tick;
  EXPECT_GT(highest - lowest, 360.0) << "the plug-in's own heading went round at least once";
}

std::uint64_t Fnv(const std::string& text) {
  std::uint64_t fnv = 14695981039346656037ull;
  for (unsigned char c : text) fnv = (fnv ^ c) * 1099511628211ull;
  return fnv;
}

// 20,000 ticks of two homing robots in the default world with the world
// columns, keeping every `every`-th tick: one clear of everything, back at
// its start every 50th tick, and one beside the east wall, which it bumps on
// three ticks of each of its circles.
std::string HomingPairTrace(int every) {
  CWorld w = DefaultWorld();
  w.Robots = {{{0, 0}, 0.0, ""}, {{8.1, 0}, 0.0, ""}};
  CTraceFormat format;
  format.Every = every;
  format.WorldColumns = true;
  return HomingRun(w, 10, 20000, format, "host_trace_homing-" + std::to_string(every) + ".csv")
      .Text;
}

// The text the writing thread puts into the file, byte for byte: the hashes
// of two fixed runs' full traces, taken before the writer's faster forms.
TEST(Trace, FullTracesOfFixedRunsHashToTheirPinnedValues) {
  std::uint64_t hash = 0;
  const std::string wandering = WanderingTrace(30000, false, hash, 1);
  EXPECT_EQ(std::count(wandering.begin(), wandering.end(), '\n'), 1 + 3 * 30000);
  EXPECT_EQ(Fnv(wandering), hash);
  EXPECT_EQ(hash, 0x30cfdbd10d05ec34ull);
  const std::string homing = HomingPairTrace(1);
  EXPECT_EQ(std::count(homing.begin(), homing.end(), '\n'), 1 + 2 * 20000);
  EXPECT_EQ(Fnv(homing), 0x8d0b0eb90a3e6445ull);
}

// A thinned trace holds every K-th tick and every tick on which a robot
// bumped, returned or was refused a move: the full trace's rows of those
// ticks, all robots' rows of each, and nothing else.
TEST(Trace, AThinnedTraceKeepsEveryTickWithAnEvent) {
  const std::string full = HomingPairTrace(1);
  std::istringstream lines(full);
  std::string header, row;
  std::getline(lines, header);
  std::string expected = header + "\n";
  std::vector<std::string> tick;  // the rows of one tick
  std::uint64_t tickNumber = 0, bumps = 0, returns = 0;
  bool eventful = false;
  auto keep = [&] {
    if (!tick.empty() && (tickNumber % 1000 == 0 || eventful))
      for (const std::string& r : tick) expected += r + "\n";
    tick.clear();
    eventful = false;
  };
  while (std::getline(lines, row)) {
    const std::uint64_t number = std::stoull(row.substr(0, row.find(',')));
    if (number != tickNumber) keep();
    tickNumber = number;
    const std::string events = row.substr(row.rfind(',') + 1);
    eventful = eventful || !events.empty();
    bumps += events.find("bump") != std::string::npos;
    returns += events.find("return") != std::string::npos;
    tick.push_back(row);
  }
  keep();
  EXPECT_EQ(returns, 2u * 20000 / 50);
  EXPECT_GT(bumps, 20000u / 50);
  EXPECT_LT(expected.size(), full.size() / 5) << "the trace is thinned";
  const std::string thinned = HomingPairTrace(1000);
  const auto [want, got] =
      std::mismatch(expected.begin(), expected.end(), thinned.begin(), thinned.end());
  ASSERT_TRUE(want == expected.end() && got == thinned.end())
      << "first difference at byte " << (want - expected.begin()) << ": expected \""
      << expected.substr(static_cast<std::size_t>(want - expected.begin()), 200) << "\", got \""
      << thinned.substr(static_cast<std::size_t>(got - thinned.begin()), 200) << "\"";
}

// The rows go to the file from a thread of their own: a write that fails
// there is seen by the loop, with the system's reason, and rows recorded
// after it are dropped without waiting.
TEST(Trace, AWriteThatFailsOnTheWritingThreadEndsTheTraceWithItsReason) {
  for (const bool gzip : {false, true}) {
    SCOPED_TRACE(gzip ? "gzip" : "plain");
    CWorld w = DefaultWorld();
    CPluginObjects objects;
    std::string error;
    CSimulation sim(w, 10);
    sim.AddRobot(w.Robots[0], objects.Create(TestPlugin("wander"), error));
    CTraceFormat format;
    format.WorldColumns = true;
    format.Gzip = gzip;
    CTraceWriter trace;
    // /dev/full takes the file but none of its bytes.
    ASSERT_TRUE(trace.Open("/dev/full", format, error)) << error;
    int ticks = 0;
    for (; ticks < 2000000 && !trace.Failing(); ++ticks) {
      sim.Tick();
      trace.Record(sim);
    }
    ASSERT_TRUE(trace.Failing()) << ticks << " rows written to /dev/full";
    for (int i = 0; i < 50000; ++i) trace.Record(sim);
    EXPECT_FALSE(trace.Close());
    EXPECT_EQ(trace.Error(), ENOSPC);
  }
}

TEST(Trace, NumbersReadBackExactly) {
  const double values[] = {0.1, 1.0 / 3.0, -2.5e-300, 1000000.0, 123456789.125, -0.0};
  for (double v : values) {
    std::string s;
    AppendNumber(s, v);
    EXPECT_EQ(std::stod(s), v) << s;
  }
  EXPECT_EQ(EventText(kEventBump | kEventNonFinite), "bump nonfinite");
}

// The trace's numbers are the standard library's shortest text (integers for
// whole numbers below 1e15): compared over every exponent, decimal fractions,
// powers of ten and their neighbours, and the edges of the number line.
TEST(Trace, NumbersAreWrittenAsTheStandardLibraryWritesThem) {
  std::vector<double> values = {5e-324,
                                -5e-324,
                                2.2250738585072014e-308,
                                1.7976931348623157e308,
                                1e15,
                                1e16,
                                1e21,
                                1e22,
                                1e23,
                                123456789012345680000.0,
                                0.0001,
                                0.00001,
                                1e-5,
                                9.999999999999999e-5,
                                0.3,
                                2.0 / 3.0};
  for (int e = -325; e <= 308; ++e) {
    const double p = std::pow(10.0, e);
    values.insert(values.end(), {p, std::nextafter(p, 0.0),
                                 std::nextafter(p, std::numeric_limits<double>::infinity()), -p});
  }
  for (int k = 1; k < 20000; ++k) values.insert(values.end(), {k / 1000.0, k * 0.1, k / 7.0});
  std::uint64_t bits = 88172645463325252ull;
  for (int k = 0; k < 300000; ++k) {
    bits ^= bits << 13, bits ^= bits >> 7, bits ^= bits << 17;
    values.push_back(std::bit_cast<double>(bits));
    values.push_back(static_cast<double>(bits >> 11) / 9007199254740992.0 * 40.0 - 20.0);
  }
  for (double v : values) {
    char want[64];
    char* end = (v == std::trunc(v) && std::fabs(v) < 1.0e15 && !(v == 0.0 && std::signbit(v)))
                    ? std::to_chars(want, want + sizeof want, static_cast<long long>(v)).ptr
                    : std::to_chars(want, want + sizeof want, v).ptr;
    char got[kNumberChars];
    const std::string_view text(got, static_cast<std::size_t>(WriteNumber(got, v) - got));
    ASSERT_EQ(text, std::string_view(want, static_cast<std::size_t>(end - want)))
        << "bits " << std::bit_cast<std::uint64_t>(v);
  }
}

}  // namespace
