#include <gtest/gtest.h>

#include <QImage>
#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "PngRows.h"

namespace {

std::string File(const std::string& name) {
  return std::string(TRIVANE_BUILD_DIR) + "/png-rows-" + name + ".png";
}

// Writes `pixels` (width x height, 0xAARRGGBB) row by row and reads the
// file back with Qt's own reader.
QImage WriteAndRead(const std::string& file, const std::vector<std::uint32_t>& pixels, int width,
                    int height) {
  CPngRows png;
  std::string error;
  EXPECT_TRUE(png.Open(file, width, height, error)) << error;
  for (int y = 0; y < height; ++y) png.AddRow(pixels.data() + static_cast<std::size_t>(y) * width);
  EXPECT_TRUE(png.Finish(error)) << error;
  return QImage(QString::fromStdString(file));
}

// Smooth gradients, noise, flat areas, single pixels, more rows than the
// compressor's output holds: each must come back exactly, alpha left out.
TEST(PngRows, RowsComeBackExactlyAsQtReadsThem) {
  std::mt19937 random(7);
  const struct {
    const char* Name;
    int Width, Height;
    std::uint32_t (*Pixel)(int x, int y, std::mt19937& r);
  } cases[] = {
      {"one-pixel", 1, 1, [](int, int, std::mt19937&) { return 0xff123456u; }},
      {"flat", 33, 7, [](int, int, std::mt19937&) { return 0xffe1e1dcu; }},
      {"gradient", 300, 40,
       [](int x, int y, std::mt19937&) {
         return 0xff000000u | std::uint32_t(x % 256) << 16 | std::uint32_t(y * 6 % 256) << 8 |
                std::uint32_t((x + y) % 256);
       }},
      {"noise-with-alpha", 257, 31, [](int, int, std::mt19937& r) { return std::uint32_t(r()); }},
      {"tall-column", 1, 500,
       [](int, int y, std::mt19937&) { return 0xff000000u | std::uint32_t(y * 977); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    std::vector<std::uint32_t> pixels;
    for (int y = 0; y < c.Height; ++y)
      for (int x = 0; x < c.Width; ++x) pixels.push_back(c.Pixel(x, y, random));
    const QImage image = WriteAndRead(File(c.Name), pixels, c.Width, c.Height);
    ASSERT_EQ(image.width(), c.Width);
    ASSERT_EQ(image.height(), c.Height);
    EXPECT_FALSE(image.hasAlphaChannel());
    int wrong = 0;
    for (int y = 0; y < c.Height; ++y)
      for (int x = 0; x < c.Width; ++x)
        wrong += (image.pixel(x, y) & 0xffffffu) !=
                 (pixels[static_cast<std::size_t>(y) * c.Width + x] & 0xffffffu);
    EXPECT_EQ(wrong, 0);
  }
}

TEST(PngRows, AFileThatCannotBeWrittenOrIsLeftShortSaysWhyAndIsGone) {
  CPngRows none;
  std::string error;
  EXPECT_FALSE(none.Open("/no/such/dir/p.png", 4, 4, error));
  EXPECT_EQ(error, "/no/such/dir/p.png: cannot write the picture: No such file or directory");

  const std::string file = File("short");
  CPngRows shortOne;
  ASSERT_TRUE(shortOne.Open(file, 2, 3, error)) << error;
  const std::uint32_t row[2] = {0xff000000u, 0xffffffffu};
  shortOne.AddRow(row);
  EXPECT_FALSE(shortOne.Finish(error));
  EXPECT_EQ(error, file + ": cannot write the picture: not every row was drawn");
  EXPECT_FALSE(std::filesystem::exists(file));

  const std::string full = File("full");
  {
    CPngRows abandoned;
    ASSERT_TRUE(abandoned.Open(full, 2, 3, error)) << error;
    abandoned.AddRow(row);
  }
  EXPECT_FALSE(std::filesystem::exists(full));
}

}  // namespace
