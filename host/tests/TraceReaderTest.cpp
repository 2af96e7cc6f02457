/*
 * Round trips and refusals for the reader of recorded traces. One test runs a simulation, writes
 * its trace and compares the loaded last frame with the poses the simulation ended on; another
 * loads a hand-written row whose values are known. The remaining tests feed the loader damaged
 * text, a missing path and things that are not regular files, and check the error it hands back.
 * Files are made in the build folder under fixed names and overwritten by the next run.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "PluginLoader.h"
#include "TestPaths.h"
#include "Trace.h"
#include "TraceReader.h"

namespace {

// The stream is a temporary, so it is flushed and closed at the end of its statement, before a
// test gets the path to load. Binary mode keeps the bytes as given, and an older file of that name
// is truncated.
std::string Write(const std::string& name, const std::string& text) {
  const std::string path = std::string(TRIVANE_BUILD_DIR) + "/" + name;
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

// Two robots wandering for 90 ticks, traced every `every`-th tick with the
// world columns; the poses at the end are compared with what is read back.
struct CWandering {
  std::string Path;
  std::vector<CVec2> Centers;
  std::vector<double> Headings;
};

CWandering WanderingTrace(const CTraceFormat& format, const std::string& name) {
  CWorld w;
  w.Robots.push_back({});
  w.Robots.push_back({{3.0, 1.0}, 90.0, ""});
  // Declared ahead of sim, so it is destroyed after the simulation that was handed its objects.
  CPluginObjects objects;
  std::string error;
  CSimulation sim(w, 10);
  for (const CRobotStart& r : w.Robots)
    sim.AddRobot(r, objects.Create(TestPlugin("wander"), error));
  CWandering out;
  out.Path = std::string(TRIVANE_BUILD_DIR) + "/" + name;
  CTraceWriter trace;
  EXPECT_TRUE(trace.Open(out.Path, format, error)) << error;
  for (int i = 0; i < 90; ++i) {
    sim.Tick();
    trace.Record(sim);
  }
  // Closed before the function returns, since the caller loads the file straight away.
  EXPECT_TRUE(trace.Close());
  for (std::size_t i = 0; i < sim.RobotCount(); ++i) {
    out.Centers.push_back(sim.Robot(i).Center);
    // The plug-in's rotation counts from the robot's start, so robot 1 adds its 90 degrees; the
    // sum is wrapped into (-180, 180] to compare with the world_heading column.
    out.Headings.push_back(WrapDegrees(sim.Robot(i).Start.Heading + sim.Robot(i).Body.rotY));
  }
  return out;
}

TEST(TraceReader, ReadsBackTheWorldPosesOfAPlainAndACompressedTrace) {
  for (const bool gzip : {false, true}) {
    SCOPED_TRACE(gzip ? "gzip" : "plain");
    CTraceFormat format;
    format.Every = 5;
    format.WorldColumns = true;
    format.Gzip = gzip;
    const CWandering w = WanderingTrace(format, gzip ? "host_reader.csv.gz" : "host_reader.csv");
    CRecordedTrace t;
    std::string error;
    ASSERT_TRUE(t.Load(w.Path, error)) << error;
    ASSERT_EQ(t.Robots(), 2u);
    ASSERT_EQ(t.Frames(), 18u);  // ticks 5, 10, ..., 90
    EXPECT_EQ(t.TickAt(0), 5u);
    EXPECT_EQ(t.TickAt(17), 90u);
    // Tick 90 at 10 ms a tick.
    EXPECT_DOUBLE_EQ(t.TimeAt(17), 0.9);
    // A tick before the first recorded one gives frame 0, and one past the end gives the last
    // frame. Tick 14 lies between frame 1 (tick 10) and frame 2 (tick 15).
    EXPECT_EQ(t.FrameOf(0), 0u);
    EXPECT_EQ(t.FrameOf(14), 1u) << "the last frame at or before the tick";
    EXPECT_EQ(t.FrameOf(1000), 17u);
    // The last row is the final pose, to the bit.
    for (std::size_t i = 0; i < 2; ++i) {
      // Frame 17 is the final pose only because 90 is a multiple of Every.
      const CRecordedRobot& r = t.At(17, i);
      EXPECT_EQ(r.Center.X, w.Centers[i].X);
      EXPECT_EQ(r.Center.Z, w.Centers[i].Z);
      EXPECT_EQ(r.Heading, w.Headings[i]);
    }
    EXPECT_NE(t.At(17, 0).Center.X, t.At(0, 0).Center.X) << "the robot moved";
  }
}

TEST(TraceReader, ReadsEventsAndDistancesAsWritten) {
  const std::string header =
      "tick,robot,time,x,y,z,rot_x,rot_y,rot_z,world_x,world_z,world_heading,d0,d1,d2,d3,d4,d5,d6,"
      "d7,events\n";
  const std::string path =
      Write("host_reader_rows.csv", header +
                                        "3,0,0.030,0,0,0,0,0,0,1.5,-2.25,90,1000000,0.5,1000000,"
                                        "1000000,1000000,1000000,1000000,0.125,bump return\n");
  CRecordedTrace t;
  std::string error;
  ASSERT_TRUE(t.Load(path, error)) << error;
  ASSERT_EQ(t.Frames(), 1u);
  const CRecordedRobot& r = t.At(0, 0);
  EXPECT_EQ(r.Center.X, 1.5);
  EXPECT_EQ(r.Center.Z, -2.25);
  EXPECT_EQ(r.Heading, 90.0);
  EXPECT_EQ(r.Distance[1], 0.5);
  EXPECT_EQ(r.Distance[7], 0.125);
  // The written 1000000 reads back as the no-obstacle value.
  EXPECT_EQ(r.Distance[0], kNoObstacle);
  EXPECT_EQ(r.Events, std::uint32_t(kEventBump | kEventReturn));
}

struct CBadTrace {
  const char* Name;
  std::string Text;
  const char* Message;  // after "<path>"
};

TEST(TraceReader, ABadTraceIsRefusedWithTheLineAndTheReason) {
  const std::string header =
      "tick,robot,time,x,y,z,rot_x,rot_y,rot_z,world_x,world_z,world_heading,d0,d1,d2,d3,d4,d5,d6,"
      "d7,events\n";
  // A full row of 21 fields, as many as the header has; with no events the last field is empty but
  // its comma stays.
  auto at = [](const char* tick, const char* robot, const char* events = "") {
    return std::string(tick) + "," + robot + ",0.01,0,0,0,0,0,0,1,2,3,1,1,1,1,1,1,1,1," + events +
           "\n";
  };
  const CBadTrace cases[] = {
      {"empty", "", ": the trace is empty (no header line)"},
      {"an older trace without world columns",
       "tick,robot,time,x,y,z,rot_x,rot_y,rot_z,d0,d1,d2,d3,d4,d5,d6,d7,events\n",
       ": the trace has no world_x column (written before traces had world poses)"},
      {"a short row", header + "1,0,0.01,0,0\n",
       ":2: a row with 5 fields, fewer than the header's"},
      {"not a number", header + at("x", "0"), ":2: not a trace row: \"x,0,0.01,"},
      {"an unknown event", header + at("1", "0", "fly"), ":2: not a trace row"},
      {"a tick going back", header + at("2", "0") + at("1", "0"),
       ":3: robot 0 at tick 1 is out of order"},
      {"a robot missing in a later tick",
       header + at("1", "0") + at("1", "1") + at("2", "0") + at("3", "0"),
       ":5: robot 0 at tick 3 is out of order"},
      {"the last tick cut short", header + at("1", "0") + at("1", "1") + at("2", "0"),
       ": the last tick's rows are incomplete"},
  };
  for (const CBadTrace& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string path = Write("host_reader_bad.csv", c.Text);
    CRecordedTrace t;
    std::string error;
    EXPECT_FALSE(t.Load(path, error));
    // Finding the text at position 0 makes this a prefix test, so a case may leave out the end of
    // the message.
    EXPECT_EQ(error.rfind(path + c.Message, 0), 0u) << error;
  }
  CRecordedTrace t;
  std::string error;
  EXPECT_FALSE(t.Load("/no/such/trace.csv", error));
  EXPECT_EQ(error, "/no/such/trace.csv: cannot read the trace: No such file or directory");
}

TEST(TraceReader, OnlyARegularFileIsRead) {
  // A FIFO with no writer would block for ever; a device would be read for ever.
  const std::string fifo = std::string(TRIVANE_BUILD_DIR) + "/host_reader_fifo.csv";
  ::unlink(fifo.c_str());
  // Must succeed: a path that doesn't exist gives the same error prefix, and the loop would pass
  // without trying a FIFO.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string& path : {fifo, std::string("/dev/zero"), std::string(TRIVANE_BUILD_DIR)}) {
    SCOPED_TRACE(path);
    CRecordedTrace t;
    std::string error;
    EXPECT_FALSE(t.Load(path, error));
    EXPECT_EQ(error.rfind(path + ": cannot read the trace: ", 0), 0u) << error;
  }
  ::unlink(fifo.c_str());
}

}  // namespace
