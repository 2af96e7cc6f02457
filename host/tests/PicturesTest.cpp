#include <gtest/gtest.h>

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cstdlib>
#include <limits>
#include <optional>
#include <thread>

#include "ArenaPainter.h"
#include "GuiApplication.h"
#include "PictureThread.h"
#include "Pictures.h"
#include "WorldFile.h"

namespace {

TEST(Pictures, ArenaPictureShowsObstaclesAndPaths) {
  const CWorld w = DefaultWorld();
  CRobotPath path;
  path.Runs = {{{0, 0}, {0, 2}, {2, 3}}, {{0, 0}, {-3, -1}}};
  const std::string file = std::string(TRIVANE_BUILD_DIR) + "/host_arena_test.png";
  std::string error;
  ASSERT_TRUE(SaveArenaPicture(w, {path}, {{{2, 3}, 30.0}}, "test", file, error)) << error;
  QImage image(QString::fromStdString(file));
  ASSERT_FALSE(image.isNull());
  EXPECT_EQ(image.width(), 900);
  // The picture's centre is the arena's centre: the start, on the first run's path.
  const QRgb background = QColor(250, 250, 245).rgb();
  int coloured = 0;
  for (int y = 30; y < image.height(); y += 3)
    for (int x = 0; x < image.width(); x += 3)
      if (image.pixel(x, y) != background) ++coloured;
  EXPECT_GT(coloured, 1000);
  EXPECT_FALSE(SaveArenaPicture(w, {}, {}, "t", "/no/such/dir/a.png", error));
  EXPECT_EQ(error, "/no/such/dir/a.png: cannot write the picture: No such file or directory");
}

// The picture's pixel at a world point, and whether a colour is near one
// within a few pixels of it (lines are antialiased).
QPoint PixelAt(const CWorld& w, double x, double z) {
  return LayOutArenaPicture(w).View.map(QPointF(x, z)).toPoint();
}

// A pixel of the colour's hue, well saturated, within two pixels of `at`:
// an antialiased line blends its colour with the floor's but keeps its hue.
bool NearColour(const QImage& image, QPoint at, QColor colour) {
  for (int dy = -2; dy <= 2; ++dy)
    for (int dx = -2; dx <= 2; ++dx) {
      const QColor c = image.pixelColor(at + QPoint(dx, dy));
      const int turn = std::abs(c.hsvHue() - colour.hsvHue());
      if (c.hsvSaturation() > 100 && std::min(turn, 360 - turn) <= 12) return true;
    }
  return false;
}

// A straight run from (x0, z) to (x1, z), starting at the start.
std::vector<CVec2> StraightRun(double x0, double x1, double z) {
  return {{0, 0}, {x0, z}, {x1, z}};
}

QImage SavedArena(const CWorld& w, const std::vector<CRobotPath>& paths, const CVisitMap& visits,
                  const std::string& name) {
  const std::string file = std::string(TRIVANE_BUILD_DIR) + "/" + name;
  std::string error;
  EXPECT_TRUE(SaveArenaPicture(w, paths, visits, {}, "test", file, error)) << error;
  return QImage(QString::fromStdString(file));
}

TEST(Pictures, ObstaclesSmallerThanTheirOutlineShowAsDotsOfItsColour) {
  // A large arena seen whole: obstacles of half a metre are under a pixel
  // and all outline; in the default world they keep their fill inside it.
  CWorld big;
  big.Arena.Size = {1000.0, 1000.0};
  for (int i = 0; i < 5; ++i) {
    big.Boxes.push_back({{-300.0 + 150.0 * i, 200.0}, {0.5, 0.3}, 20.0 * i});
    big.Cylinders.push_back({{-300.0 + 150.0 * i, -200.0}, 0.25});
  }
  const QImage image = SavedArena(big, {}, CVisitMap(), "host_arena_tiny.png");
  ASSERT_FALSE(image.isNull());
  const QColor outline(60, 60, 80), floor(250, 250, 245);
  auto darkest = [&](CVec2 at) {
    QColor best = floor;
    const QPoint centre = PixelAt(big, at.X, at.Z);
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx) {
        const QColor c = image.pixelColor(centre + QPoint(dx, dy));
        if (c.lightness() < best.lightness()) best = c;
      }
    return best;
  };
  std::vector<CVec2> tiny;
  for (const CBox& b : big.Boxes) tiny.push_back(b.Center);
  for (const CCylinder& c : big.Cylinders) tiny.push_back(c.Center);
  for (CVec2 at : tiny) {
    SCOPED_TRACE(std::to_string(at.X) + ", " + std::to_string(at.Z));
    const QColor c = darkest(at);
    // Mostly the outline's colour, and blue-grey like it, not the fill's green.
    EXPECT_LT(c.lightness(), (outline.lightness() + floor.lightness()) / 2);
    EXPECT_LE(c.green(), c.blue());
  }
  const CWorld w = DefaultWorld();
  const QImage normal = SavedArena(w, {}, CVisitMap(), "host_arena_fill.png");
  const CBox& box = w.Boxes.front();
  EXPECT_EQ(normal.pixelColor(PixelAt(w, box.Center.X, box.Center.Z)), QColor(150, 155, 175));
  const CCylinder& cylinder = w.Cylinders.front();
  EXPECT_EQ(normal.pixelColor(PixelAt(w, cylinder.Center.X, cylinder.Center.Z)),
            QColor(140, 170, 140));
}

TEST(Pictures, TheArenaShowsTheLastRunsInColourOverTheVisitMap) {
  const CWorld w = DefaultWorld();
  CRobotPath path;
  // Eight runs: three old ones across the lower left, five recent ones
  // across the lower right of the arena (x grows to the left).
  for (double z : {-7.0, -7.6, -8.2}) path.Runs.push_back(StraightRun(2.0, 8.0, z));
  for (int k = 0; k < 5; ++k) path.Runs.push_back(StraightRun(-2.0, -8.0, -6.8 - 0.5 * k));
  CVisitMap visits = ArenaVisitMap(w);
  for (int k = 0; k < 1000; ++k) visits.Add({3.0, -5.0});
  visits.Add({3.5, -5.0});
  const QImage image = SavedArena(w, {path}, visits, "host_arena_last_runs.png");
  ASSERT_FALSE(image.isNull());
  EXPECT_EQ(image.width(), 900);
  const QColor arena(250, 250, 245);
  for (int k = 0; k < 5; ++k) {
    SCOPED_TRACE(k);
    EXPECT_TRUE(NearColour(image, PixelAt(w, -5.0, -6.8 - 0.5 * k), RunColour(3 + k)));
  }
  for (double z : {-7.0, -7.6, -8.2}) {
    SCOPED_TRACE(z);
    // The old runs left no line: only the arena's floor is there.
    EXPECT_EQ(image.pixelColor(PixelAt(w, 5.0, z)), arena);
  }
  // The visit map: shaded where the robot was, darker where more often,
  // bare where it never was.
  auto cell = [&](double x, double z) {
    const double c = std::floor((x - visits.X0()) / visits.CellWidth());
    const double r = std::floor((z - visits.Z0()) / visits.CellDepth());
    return image.pixelColor(PixelAt(w, visits.X0() + (c + 0.5) * visits.CellWidth(),
                                    visits.Z0() + (r + 0.5) * visits.CellDepth()));
  };
  const QColor often = cell(3.0, -5.0), once = cell(3.5, -5.0);
  EXPECT_LT(often.lightness(), once.lightness());
  EXPECT_LT(once.lightness(), arena.lightness());
  EXPECT_LT(std::abs(often.red() - often.green()), 40) << "a grey, not a run's colour";
  EXPECT_EQ(cell(6.0, -5.0), arena);
}

TEST(Pictures, SeveralRobotsHaveAColourEach) {
  const CWorld w = DefaultWorld();
  std::vector<CRobotPath> paths(2);
  paths[0].Runs = {StraightRun(-2.0, -8.0, -7.0), StraightRun(-2.0, -8.0, -7.5)};
  paths[1].Runs = {StraightRun(2.0, 8.0, -7.0), StraightRun(2.0, 8.0, -7.5)};
  const QImage image = SavedArena(w, paths, CVisitMap(), "host_arena_two_robots.png");
  ASSERT_FALSE(image.isNull());
  for (std::size_t robot = 0; robot < 2; ++robot) {
    SCOPED_TRACE(robot);
    const double x = robot == 0 ? -5.0 : 5.0;
    EXPECT_TRUE(NearColour(image, PixelAt(w, x, -7.5), RunColour(robot)));
    EXPECT_FALSE(NearColour(image, PixelAt(w, x, -7.5), RunColour(1 - robot)));
  }
}

TEST(Pictures, TheArenaAxesAreInWorldUnitsTurnedAsInTheWindow) {
  const CWorld w = DefaultWorld();
  const CArenaLayout l = LayOutArenaPicture(w);
  auto at = [](const std::vector<std::pair<double, double>>& ticks, double v) {
    for (const auto& [value, pixel] : ticks)
      if (value == v) return pixel;
    ADD_FAILURE() << "no tick at " << v;
    return 0.0;
  };
  // Seen from above with +z up: +x is to the left, as in the window.
  EXPECT_LT(at(l.XTicks, 5.0), at(l.XTicks, 0.0));
  EXPECT_LT(at(l.XTicks, 0.0), at(l.XTicks, -5.0));
  EXPECT_LT(at(l.ZTicks, 5.0), at(l.ZTicks, 0.0));
  EXPECT_LT(at(l.ZTicks, 0.0), at(l.ZTicks, -5.0));
  // One step on both axes, a unit as long across as up.
  EXPECT_NEAR(at(l.XTicks, 0.0) - at(l.XTicks, 5.0), at(l.ZTicks, 0.0) - at(l.ZTicks, 5.0), 1e-9);
  for (const auto& [value, pixel] : l.XTicks) {
    EXPECT_GE(pixel, l.Area.left());
    EXPECT_LE(pixel, l.Area.right());
  }
  const QPointF origin = l.View.map(QPointF(0.0, 0.0));
  EXPECT_NEAR(origin.x(), at(l.XTicks, 0.0), 1e-9);
  EXPECT_NEAR(origin.y(), at(l.ZTicks, 0.0), 1e-9);
}

TEST(Pictures, TheArenaTextIsTheTextDrawnStraightOnItsGroundOnEitherThread) {
  // The text is drawn apart (on the pictures' own thread while it runs)
  // and laid into the picture's bands: the same pixels as drawing it
  // straight onto the picture's ground, whichever thread drew it.
  const CWorld w = DefaultWorld();
  CRobotPath path;
  path.Runs = {{{0, 0}, {0, 2}, {2, 3}}};
  const std::string title = "default world: 1234567 ticks, a title with every glyph, jqy_|";
  auto saved = [&](const std::string& name) {
    const std::string file = std::string(TRIVANE_BUILD_DIR) + "/" + name;
    std::string error;
    EXPECT_TRUE(SaveArenaPicture(w, {path}, {{{2, 3}, 30.0}}, title, file, error)) << error;
    return QImage(QString::fromStdString(file)).convertToFormat(QImage::Format_RGB32);
  };
  const QImage here = saved("host_arena_text_here.png");
  StartPictureThread();
  const QImage apart = saved("host_arena_text_apart.png");
  StopPictureThread();
  ASSERT_FALSE(here.isNull());
  EXPECT_EQ(here, apart);
  QImage header(900, 30, QImage::Format_RGB32);
  header.fill(QColor(225, 225, 220));
  QPainter painter(&header);
  painter.setPen(Qt::black);
  painter.setFont(QFont("DejaVu Sans", 11));
  painter.drawText(QRectF(10, 0, 880, 30), Qt::AlignVCenter | Qt::AlignLeft,
                   QString::fromStdString(title));
  painter.end();
  EXPECT_EQ(here.copy(0, 0, 900, 30), header);
}

TEST(PictureThread, AJobIsDoneOnceOnThePicturesThreadWhileItRunsElseByItsWaiter) {
  const std::thread::id caller = std::this_thread::get_id();
  std::thread::id doer;
  int done = 0;
  {
    CPictureJob job([&] { doer = std::this_thread::get_id(), ++done; });
    EXPECT_FALSE(job.Posted());
    EXPECT_EQ(done, 0);  // not before it is waited for
    job.Wait();
    job.Wait();
  }
  EXPECT_EQ(done, 1);
  EXPECT_EQ(doer, caller);
  // Started twice, stopped twice: the thread lives until the second stop,
  // and a job left waiting is done before it ends.
  StartPictureThread();
  StartPictureThread();
  StopPictureThread();
  {
    CPictureJob job([&] { doer = std::this_thread::get_id(), ++done; });
    EXPECT_TRUE(job.Posted());
    job.Wait();
  }
  EXPECT_EQ(done, 2);
  EXPECT_NE(doer, caller);
  std::optional<CPictureJob> left;
  left.emplace([&] { ++done; });
  StopPictureThread();
  EXPECT_EQ(done, 3);
  left.reset();
  StopPictureThread();  // one more than started: nothing
  CPictureJob after([&] { ++done; });
  EXPECT_FALSE(after.Posted());
}

struct CTickCase {
  const char* Name;
  double Lo, Hi;
  bool Whole;
  double First, Last, Step;
  int Decimals;
};

TEST(Pictures, AxisTicksAreRoundNumbersThatCoverTheRange) {
  const CTickCase cases[] = {
      {"fitness in the ten thousands", 0.0, 42182.2, false, 0.0, 50000.0, 10000.0, 0},
      {"a span that is not from zero", 1553.0, 15530.0, false, 0.0, 20000.0, 5000.0, 0},
      {"below zero", -1670.0, 44000.0, false, -10000.0, 50000.0, 10000.0, 0},
      {"small fractions", 0.013, 0.087, false, 0.0, 0.1, 0.02, 2},
      {"one value", 5.0, 5.0, false, 4.4, 5.6, 0.2, 1},
      {"nothing at all", 0.0, 0.0, false, -1.0, 1.0, 0.5, 1},
      {"generations 1 to 3", 1.0, 3.0, true, 1.0, 3.0, 1.0, 0},
      {"generations 1 to 60", 1.0, 60.0, true, 0.0, 60.0, 10.0, 0},
  };
  for (const CTickCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const CAxisTicks t = NiceTicks(c.Lo, c.Hi, c.Whole ? 10 : 6, c.Whole);
    EXPECT_DOUBLE_EQ(t.Step, c.Step);
    EXPECT_DOUBLE_EQ(t.Lo, c.First);
    EXPECT_DOUBLE_EQ(t.Hi, c.Last);
    EXPECT_EQ(t.Decimals, c.Decimals);
    ASSERT_FALSE(t.Values.empty());
    EXPECT_DOUBLE_EQ(t.Values.front(), c.First);
    EXPECT_DOUBLE_EQ(t.Values.back(), c.Last);
    EXPECT_LE(t.Values.front(), c.Lo);
    EXPECT_GE(t.Values.back(), c.Hi);
  }
  EXPECT_EQ(TickLabel(15000.0, 0), "15000");
  EXPECT_EQ(TickLabel(-10000.0, 0), "-10000");
  EXPECT_EQ(TickLabel(0.25, 2), "0.25");
  EXPECT_EQ(TickLabel(0.0, 1), "0.0");
  EXPECT_EQ(TickLabel(3.0e12, 0), "3e+12");
  // Zero is written as zero, never as a rounding remainder of the steps.
  const CAxisTicks t = NiceTicks(-0.3, 0.3, 6);
  EXPECT_NE(std::find(t.Values.begin(), t.Values.end(), 0.0), t.Values.end());
  for (double v : t.Values) EXPECT_NE(TickLabel(v, t.Decimals), "-0.0");
}

TEST(Pictures, FitnessPlotLabelsFitAndTheLegendStaysOffTheCurves) {
  const std::vector<std::vector<CGenerationRow>> logs = {
      {{1, 1553.0, 900.0, 15530.0, 1}, {2, 9000.0, 4000.0, 42182.2, 1}},
      {{1, -2.5e7, 1.0e7, 1.0e8, 1}, {2, 3.0e7, 1.0e7, 2.0e8, 1}},
      {{1, 0.01, 0.002, 0.05, 1}},
  };
  EnsureGuiApplication();
  const QFont font("DejaVu Sans", 10);
  const QFontMetricsF metrics(font);
  for (const auto& rows : logs) {
    SCOPED_TRACE(rows.front().Max);
    const CFitnessPlotLayout l = LayOutFitnessPlot(rows, font, 900, 560);
    EXPECT_FALSE(l.Legend.intersects(l.Plot));
    ASSERT_EQ(l.YLabels.size(), l.Y.Values.size());
    for (std::size_t k = 0; k < l.YLabels.size(); ++k) {
      const QString text = QString::fromStdString(TickLabel(l.Y.Values[k], l.Y.Decimals));
      EXPECT_GE(l.YLabels[k].width(), metrics.horizontalAdvance(text)) << text.toStdString();
      EXPECT_GT(l.YLabels[k].left(), 20.0) << "room for the axis title";
      EXPECT_LT(l.YLabels[k].right(), l.Plot.left());
    }
    for (const CGenerationRow& r : rows) {
      EXPECT_LE(l.Y.Lo, r.Average);
      EXPECT_GE(l.Y.Hi, r.Max);
      EXPECT_GE(r.Generation, l.G0);
      EXPECT_LE(r.Generation, l.G1);
    }
    EXPECT_EQ(l.XTicks.front(), rows.front().Generation);
  }
}

TEST(Pictures, GenerationTicksStayInsideTheLogsRangeAtTheEndsOfInt) {
  const int most = std::numeric_limits<int>::max(), least = std::numeric_limits<int>::min();
  const struct {
    const char* Name;
    int First, Last;
  } cases[] = {
      {"from 1 to the largest int", 1, most},
      {"the whole range of int", least, most},
      {"from the smallest int", least, 0},
      {"near the top", most - 3, most},
  };
  EnsureGuiApplication();
  const QFont font("DejaVu Sans", 10);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::vector<CGenerationRow> rows = {{c.First, 1, 0, 1, 0}, {c.Last, 2, 0, 2, 0}};
    const CFitnessPlotLayout l = LayOutFitnessPlot(rows, font, 900, 560);
    ASSERT_FALSE(l.XTicks.empty());
    EXPECT_LE(l.XTicks.size(), 12u);
    EXPECT_EQ(l.XTicks.front(), c.First);
    for (std::size_t k = 1; k < l.XTicks.size(); ++k) EXPECT_GT(l.XTicks[k], l.XTicks[k - 1]);
    EXPECT_LE(l.XTicks.back(), c.Last);
  }
  // Fitness across nearly all of a double's range: a few ticks or none, never endless.
  EXPECT_LE(NiceTicks(-1.7e308, 1.7e308, 6).Values.size(), 28u);
}

TEST(Pictures, AFitnessPlotOfManyGenerationsShowsItsCurvesInEveryColumn) {
  // Many more generations than pixel columns: each column shows what its
  // generations cover, as the curve drawn point by point would.
  std::vector<CGenerationRow> rows;
  for (int g = 1; g <= 100000; ++g) rows.push_back({g, 1000.0, 10.0, 2000.0 + (g % 2) * 500.0, 1});
  const std::string file = std::string(TRIVANE_BUILD_DIR) + "/host_fitness_dense_test.png";
  std::string error;
  ASSERT_TRUE(SaveFitnessPlot(rows, "dense", file, error)) << error;
  QImage image(QString::fromStdString(file));
  ASSERT_FALSE(image.isNull());
  EnsureGuiApplication();
  const CFitnessPlotLayout l = LayOutFitnessPlot(rows, QFont("DejaVu Sans", 10), 900, 560);
  auto y = [&](double f) {
    return static_cast<int>(l.Plot.bottom() - (f - l.Y.Lo) / (l.Y.Hi - l.Y.Lo) * l.Plot.height());
  };
  auto red = [](QRgb c) { return qRed(c) > 150 && qGreen(c) < 100 && qBlue(c) < 100; };
  auto blue = [](QRgb c) { return qBlue(c) > 150 && qRed(c) < 100; };
  for (int x = static_cast<int>(l.Plot.left()) + 3; x < l.Plot.right() - 3; x += 7) {
    SCOPED_TRACE(x);
    // The maximum swings between 2000 and 2500 every generation: the whole span is red.
    EXPECT_TRUE(red(image.pixel(x, y(2010.0))));
    EXPECT_TRUE(red(image.pixel(x, y(2250.0))));
    EXPECT_TRUE(red(image.pixel(x, y(2490.0))));
    EXPECT_FALSE(red(image.pixel(x, y(1500.0))));
    EXPECT_TRUE(blue(image.pixel(x, y(1000.0))));
  }
}

TEST(Pictures, FitnessPlotOfAGenerationLog) {
  std::vector<CGenerationRow> rows = {
      {1, 0.5, 0.25, 1.0, 42}, {2, 0.7, 0.2, 1.6, 40}, {3, 0.9, 0.3, 2.0, 41}};
  const std::string file = std::string(TRIVANE_BUILD_DIR) + "/host_fitness_test.png";
  std::string error;
  ASSERT_TRUE(SaveFitnessPlot(rows, "test", file, error)) << error;
  QImage image(QString::fromStdString(file));
  ASSERT_FALSE(image.isNull());
  EXPECT_EQ(image.width(), 900);
}

}  // namespace

namespace {

TEST(Pictures, TheFitnessBandStaysWithinZeroAndTheMaximum) {
  // Generation 1: average 50 +- 40 with a maximum of 60; the band's top is
  // the maximum, not 90. Generation 2 stretches the axis to 200.
  const std::vector<CGenerationRow> rows = {{1, 50.0, 40.0, 60.0, 1}, {2, 30.0, 40.0, 200.0, 1}};
  EnsureGuiApplication();
  const CFitnessPlotLayout l = LayOutFitnessPlot(rows, QFont("DejaVu Sans", 10), 900, 560);
  EXPECT_EQ(l.Y.Lo, 0.0);
  const std::string file = std::string(TRIVANE_BUILD_DIR) + "/host_fitness_band.png";
  std::string error;
  ASSERT_TRUE(SaveFitnessPlot(rows, "band", file, error)) << error;
  const QImage image(QString::fromStdString(file));
  ASSERT_FALSE(image.isNull());
  auto y = [&](double f) {
    return static_cast<int>(l.Plot.bottom() - (f - l.Y.Lo) / (l.Y.Hi - l.Y.Lo) * l.Plot.height());
  };
  const int x = static_cast<int>(l.Plot.left()) + 4;
  // Above generation 1's maximum: nothing drawn; below it, inside the band: the band.
  EXPECT_EQ(image.pixelColor(x, y(80.0)), QColor(Qt::white));
  EXPECT_NE(image.pixelColor(x, y(30.0)), QColor(Qt::white));
}

TEST(Pictures, TheArenaLegendListsOnlyRunsThatWentSomewhere) {
  CRobotPath path;
  path.Runs.push_back(StraightRun(2.0, 8.0, -7.0));
  path.Runs.push_back({{1.0, 1.0}, {1.0, 1.0}, {1.0, 1.0}});  // wiggled on the spot
  path.Runs.push_back({{3.0, 3.0}});                          // one point
  path.Runs.push_back(StraightRun(-2.0, -8.0, -6.8));
  const std::vector<CRobotPath> paths{path};
  const auto swatches = LegendSwatches(paths, LastRuns(paths, kArenaRuns));
  std::vector<std::string> labels;
  for (const auto& [label, colour] : swatches) labels.push_back(label.toStdString());
  std::sort(labels.begin(), labels.end());
  EXPECT_EQ(labels, (std::vector<std::string>{"run 1", "run 4"}));
  // Several robots: one swatch per robot, whatever their runs.
  const auto robots = LegendSwatches({path, path}, LastRuns({path, path}, kArenaRuns));
  EXPECT_EQ(robots.size(), 2u);
}

}  // namespace
