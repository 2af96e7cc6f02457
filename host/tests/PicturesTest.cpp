#include <gtest/gtest.h>

#include <QImage>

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
  EXPECT_EQ(error, "/no/such/dir/a.png: cannot write the picture");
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
