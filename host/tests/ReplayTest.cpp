#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QSlider>
#include <QSpinBox>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <sstream>

#include "Application.h"
#include "ArenaPainter.h"
#include "ArenaView.h"
#include "CliFiles.h"
#include "ProgramRunner.h"
#include "ReplayWindow.h"
#include "TestPaths.h"
#include "WorldFile.h"

namespace {

class ReplayTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_NE(winkit::EnsureApplication(), nullptr); }

  // A run of the wandering test plug-in with a trace of every 7th tick.
  // In a folder of the test's own: CTest runs the cases side by side.
  static std::string RecordedRunFolder(const std::string& name) {
    const std::string dir = WorkDir(name);
    const CProgramResult r = RunProgram(kProgram,
                                        {"run", TestPlugin("wander"), "--ticks", "400",
                                         "--trace-every", "7", "--out", "run", "--quiet"},
                                        dir);
    EXPECT_EQ(r.ExitCode, 0) << r.Err;
    return dir + "/run";
  }
};

// Robot 0's world position in the trace's row of `tick`, read from the text.
CVec2 TracedPosition(const std::string& trace, unsigned tick) {
  std::istringstream lines(trace);
  std::string line;
  std::getline(lines, line);
  EXPECT_NE(line.find(",world_x,world_z,world_heading,"), std::string::npos);
  while (std::getline(lines, line)) {
    if (line.rfind(std::to_string(tick) + ",0,", 0) != 0) continue;
    std::vector<std::string> f(1);
    for (char c : line) c == ',' ? (void)f.emplace_back() : f.back().push_back(c);
    return {std::stod(f[9]), std::stod(f[10])};
  }
  ADD_FAILURE() << "no row for tick " << tick;
  return {};
}

// Whether the pixel of the window's picture at a world point is the robot's
// body (a red fill), rather than the floor.
bool RobotAt(CReplayWindow& window, const QImage& image, CVec2 at) {
  const QPointF inView = window.View()->View().map(QPointF(at.X, at.Z));
  const QPoint p = window.View()->mapTo(&window, inView.toPoint());
  // Around the centre: the heading mark crosses it.
  int red = 0;
  for (int dy = -3; dy <= 3; ++dy)
    for (int dx = -3; dx <= 3; ++dx) {
      const QColor c = image.pixelColor(p + QPoint(dx, dy));
      red += c.red() > 180 && c.green() < 170 && c.blue() < 160;
    }
  return red > 20;
}

TEST_F(ReplayTest, AtATickTheWindowShowsTheTracesPoseThere) {
  const std::string folder = RecordedRunFolder("replay-at-a-tick");
  CRecordedRun run;
  std::string error;
  ASSERT_TRUE(LoadRecordedRun(folder, run, error)) << error;
  const std::string trace = ReadAll(folder + "/trace.csv");
  CReplayWindow window(std::move(run));
  window.resize(900, 800);
  window.show();
  const CRecordedTrace& t = window.Run().Trace;
  // The thinned trace plays at its own ticks: 7, 14, ..., 399.
  ASSERT_EQ(t.Frames(), 57u);
  window.ShowFrame(t.FrameOf(200));
  EXPECT_EQ(t.TickAt(window.Frame()), 196u);
  const CVec2 at196 = TracedPosition(trace, 196), at7 = TracedPosition(trace, 7);
  ASSERT_GT(std::hypot(at196.X - at7.X, at196.Z - at7.Z), 0.6) << "the robot moved";
  QImage image = window.Snapshot();
  EXPECT_TRUE(RobotAt(window, image, at196));
  EXPECT_FALSE(RobotAt(window, image, at7));
  // Steps go by the trace's ticks, back as well as forward; the seek
  // slider goes anywhere.
  window.StepFrames(1);
  EXPECT_EQ(t.TickAt(window.Frame()), 203u);
  window.StepFrames(-2);
  EXPECT_EQ(t.TickAt(window.Frame()), 189u);
  window.findChild<QSlider*>("seek")->setValue(0);
  EXPECT_EQ(t.TickAt(window.Frame()), 7u);
  image = window.Snapshot();
  EXPECT_TRUE(RobotAt(window, image, at7));
  EXPECT_FALSE(RobotAt(window, image, at196));
}

TEST_F(ReplayTest, TheCommandSavesAPictureAtATickAndRefusesBadUse) {
  const std::string folder = RecordedRunFolder("replay-command");
  const std::string dir = folder + "/..";
  const CProgramResult r =
      RunProgram(kProgram, {"replay", "run", "--screenshot", "at.png", "--at", "200"}, dir);
  ASSERT_EQ(r.ExitCode, 0) << r.Err;
  EXPECT_EQ(r.Out, "screenshot at tick 196: at.png\n");
  EXPECT_FALSE(QImage(QString::fromStdString(dir + "/at.png")).isNull());
  const struct {
    const char* Name;
    std::vector<std::string> Args;
    int Exit;
    const char* Message;
  } cases[] = {
      {"no folder", {"replay"}, 2, "trivane-sim replay: which run folder?"},
      {"a tick without a picture",
       {"replay", "run", "--at", "5"},
       2,
       "trivane-sim replay: --at goes with --screenshot"},
      {"a tick that is no number",
       {"replay", "run", "--screenshot", "a.png", "--at", "-1"},
       2,
       "trivane-sim replay: --at needs a tick, a whole number from 0, not \"-1\""},
      {"not a run folder",
       {"replay", "nowhere", "--screenshot", "a.png"},
       1,
       "trivane-sim: nowhere/run.json: cannot read it: not a run folder"},
      {"no display", {"replay", "run"}, 1, "trivane-sim replay: no display to show the window on"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const CProgramResult bad = RunProgram(kProgram, c.Args, dir);
    EXPECT_EQ(bad.ExitCode, c.Exit);
    EXPECT_EQ(bad.Err.rfind(c.Message, 0), 0u) << bad.Err;
  }
}

// The view's picture, and the pixel of a world point on it.
QColor ViewPixel(CArenaView& view, const QImage& image, CVec2 at) {
  return image.pixelColor(view.View().map(QPointF(at.X, at.Z)).toPoint());
}

TEST_F(ReplayTest, ATrailFadesOverItsSecondsAndARunBeginsANewOne) {
  const CWorld world = DefaultWorld();
  CArenaView view;
  view.resize(600, 600);
  view.SetWorld(&world);
  view.SetTrailSeconds(30.0);
  // Along the bottom of the arena, from right to left, one unit per second.
  for (int s = 0; s <= 16; ++s) view.AddTrailPoint(0, {-8.0 + s, -8.5}, s * 2.5, false);
  QImage image = view.grab().toImage();
  const QColor floor = ViewPixel(view, image, {0.0, -7.5});
  const QColor recent = ViewPixel(view, image, {7.5, -8.5});  // 1 s old
  const QColor older = ViewPixel(view, image, {-1.5, -8.5});  // about 24 s old
  const QColor gone = ViewPixel(view, image, {-7.5, -8.5});   // 39 s old
  EXPECT_EQ(gone, floor);
  EXPECT_LT(recent.lightness(), older.lightness());
  EXPECT_LT(older.lightness(), floor.lightness());
  // A return to the start: the trail begins anew there.
  view.AddTrailPoint(0, {0.0, 0.0}, 41.0, true);
  ASSERT_EQ(view.Trail(0).size(), 1u);
  image = view.grab().toImage();
  EXPECT_EQ(ViewPixel(view, image, {7.5, -8.5}), floor);
}

// Points of a damaged trace (a time or a place that is not a finite number)
// are left out: the trail keeps the others, and they fade as they would.
TEST_F(ReplayTest, TrailPointsWithoutAFiniteTimeOrPlaceAreLeftOut) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const CTrailPoint damaged[] = {{{0.0, -8.5}, nan}, {{1.0, -8.5}, inf}, {{2.0, -8.5}, -inf},
                                 {{nan, -8.5}, 5.0}, {{3.0, inf}, 5.0},  {{-inf, nan}, nan}};
  const CWorld world = DefaultWorld();
  CArenaView view;
  view.resize(600, 600);
  view.SetWorld(&world);
  view.SetTrailSeconds(30.0);
  for (int s = 0; s <= 16; ++s) {
    view.AddTrailPoint(0, {-8.0 + s, -8.5}, s * 2.5, false);
    const CTrailPoint& bad = damaged[s % std::size(damaged)];
    view.AddTrailPoint(0, bad.At, bad.Time, false);
  }
  ASSERT_EQ(view.Trail(0).size(), 17u);
  for (int s = 0; s <= 16; ++s) {
    EXPECT_EQ(view.Trail(0)[s].Time, s * 2.5);
    EXPECT_EQ(view.Trail(0)[s].At.X, -8.0 + s);
  }
  const QImage image = view.grab().toImage();
  const QColor floor = ViewPixel(view, image, {0.0, -7.5});
  EXPECT_LT(ViewPixel(view, image, {7.5, -8.5}).lightness(), floor.lightness());
  EXPECT_EQ(ViewPixel(view, image, {-7.5, -8.5}), floor);
  // A damaged point that marks a new run still ends the old trail.
  view.AddTrailPoint(0, {nan, 0.0}, 41.0, true);
  EXPECT_TRUE(view.Trail(0).empty());
}

// The trail control shows the view's seconds within its range, however far
// outside it they were set.
TEST_F(ReplayTest, TheTrailControlShowsSecondsWithinItsRange) {
  CArenaView view;
  const struct {
    double Seconds;
    int Shown;
  } cases[] = {
      {30.0, 30}, {0.0, 1}, {1e300, 3600}, {std::numeric_limits<double>::infinity(), 3600}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Seconds);
    view.SetTrailSeconds(c.Seconds);
    std::unique_ptr<QWidget> control(MakeTrailControl(&view, nullptr));
    EXPECT_EQ(static_cast<QSpinBox*>(control.get())->value(), c.Shown);
  }
}

}  // namespace

namespace {

// The video's frame count and duration in seconds, as ffprobe reads them.
std::pair<long long, double> ProbeVideo(const std::string& path, const std::string& dir) {
  const CProgramResult r =
      RunProgram("/usr/bin/ffprobe",
                 {"-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
                  "stream=nb_read_frames,duration", "-of", "default=noprint_wrappers=1", path},
                 dir);
  EXPECT_EQ(r.ExitCode, 0) << r.Err;
  long long frames = -1;
  double seconds = -1.0;
  std::istringstream lines(r.Out);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("nb_read_frames=", 0) == 0) frames = std::stoll(line.substr(15));
    if (line.rfind("duration=", 0) == 0) seconds = std::stod(line.substr(9));
  }
  return {frames, seconds};
}

TEST(ReplayVideo, ATwoSecondRunMakesAVideoOfFpsFramesPerSecondOfRunOverSpeed) {
  const std::string dir = WorkDir("replay-video");
  const CProgramResult run =
      RunProgram(kProgram, {"run", "--seconds", "2", "--out", "run", "--quiet"}, dir);
  ASSERT_EQ(run.ExitCode, 0) << run.Err;
  const struct {
    std::vector<std::string> Options;
    long long Frames;
    double Seconds;
  } cases[] = {
      {{"--fps", "10"}, 20, 2.0},
      {{}, 50, 2.0},  // 25 frames per second by default
      {{"--fps", "12", "--speed", "4"}, 6, 0.5},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = {"replay", "run", "--video", "out.mp4"};
    args.insert(args.end(), c.Options.begin(), c.Options.end());
    SCOPED_TRACE(args.size() > 4 ? args[4] + " " + args[5] : "default");
    std::filesystem::remove(dir + "/out.mp4");
    const CProgramResult r = RunProgram(kProgram, args, dir);
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    EXPECT_EQ(r.Out.rfind("video: out.mp4, " + std::to_string(c.Frames) + " frames at ", 0), 0u)
        << r.Out;
    const auto [frames, seconds] = ProbeVideo(dir + "/out.mp4", dir);
    EXPECT_EQ(frames, c.Frames);
    EXPECT_NEAR(seconds, c.Seconds, 1e-3);
  }
  const struct {
    std::vector<std::string> Args;
    const char* Message;
  } bad[] = {
      {{"replay", "run", "--speed", "2"}, "trivane-sim replay: --speed goes with --video"},
      {{"replay", "run", "--fps", "30"}, "trivane-sim replay: --fps goes with --video"},
      {{"replay", "run", "--video", "v.mp4", "--fps", "0"},
       "trivane-sim replay: --fps needs a whole number from 1 to 240, not \"0\""},
      {{"replay", "run", "--video", "v.mp4", "--speed", "-1"},
       "trivane-sim replay: --speed needs a number above 0, not \"-1\""},
      {{"replay", "run", "--video", "v.mp4", "--screenshot", "a.png"},
       "trivane-sim replay: give only one of --video and --screenshot"},
  };
  for (const auto& c : bad) {
    SCOPED_TRACE(c.Message);
    const CProgramResult r = RunProgram(kProgram, c.Args, dir);
    EXPECT_EQ(r.ExitCode, 2);
    EXPECT_EQ(r.Err.rfind(c.Message, 0), 0u) << r.Err;
  }
  // A file ffmpeg cannot write is a failure with a message.
  const CProgramResult r = RunProgram(kProgram, {"replay", "run", "--video", "none/v.mp4"}, dir);
  EXPECT_EQ(r.ExitCode, 1);
  EXPECT_NE(r.Err.find("none/v.mp4: ffmpeg could not write the video"), std::string::npos) << r.Err;
}

}  // namespace
