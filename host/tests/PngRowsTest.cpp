/*
 * Writes pictures through CPngRows and checks them against what Qt decodes from the finished file.
 * The first test feeds a table of generated pixel patterns through Open, one AddRow per row from
 * the top, then Finish, and compares every pixel's colour. The second covers the failures: a path
 * that cannot be opened, too few rows, a writer destroyed before Finish, and a device that refuses
 * the bytes. Files go to the build directory under a common prefix.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "PngRows.h"

namespace {

std::string File(const std::string& name) {
  return std::string(TRIVANE_BUILD_DIR) + "/png-rows-" + name + ".png";
}

// A picture like the arena's: a flat background and frame, antialiased
// slanting lines, a radial glow, small grey marks, runs of repeated rows.
std::uint32_t ArenaLike(int x, int y, std::mt19937& random) {
  if (x < 40 || y < 30 || x > 860 || y > 900) return 0xffe0e0dcu;
  if (x == 40 || y == 30 || x == 860 || y == 900) return 0xff202020u;
  const double glow = std::hypot(x - 250.0, y - 200.0);
  // Only the blue byte falls towards the centre: at distance 100 the drop is 0x48, giving
  // 0xfff8f8a8, and at 0 it is 0x90, giving 0x60, so no borrow reaches green.
  std::uint32_t p =
      glow < 200 ? 0xfff8f8f0u - std::uint32_t((200 - glow) / 200 * 0x90) : 0xfff8f8f0u;
  // The 3000 keeps the second dividend positive. For x = 40, y = 900 it would otherwise be -1600,
  // whose negative remainder would pass the test other < 2 and paint a mark.
  const int line = (x * 3 + y * 7) % 211, other = (x * 5 - y * 2 + 3000) % 307;
  if (line < 3) p = 0xff2060c0u + std::uint32_t(line * 0x101010);
  if (other < 2) p = 0xff000000u | (random() & 0xff) * 0x010101u;
  if (y > 700 && y < 712 && x % 9 < 5) p = 0xff808080u + std::uint32_t((x * y) % 40);
  return p;
}

// Every picture written row by row comes back from the file exactly as Qt
// reads it, without alpha: sizes from one pixel to rows of 11,000 pixels,
// any content (the alpha of the pixels handed over is left out).
TEST(PngRows, EveryPictureComesBackExactlyAsQtReadsIt) {
  // A fixed seed makes a failure repeatable. The cases share this generator, so adding or
  // reordering cases changes the pixels of later ones.
  std::mt19937 random(20261220);
  std::uniform_int_distribution<int> coin(0, 99);
  // Outlives single calls, so a run of one colour carries on from pixel to pixel and over row
  // ends.
  std::uint32_t run = 0xff336699u;
  const struct {
    const char* Name;
    int Width, Height;
    std::function<std::uint32_t(int x, int y)> Pixel;
  } cases[] = {
      {"one-pixel", 1, 1, [](int, int) { return 0xff123456u; }},
      {"one-row", 1000, 1,
       [](int x, int) { return 0xff000000u | std::uint32_t(x * 2654435761u >> 8); }},
      {"tall-column", 1, 500, [](int, int y) { return 0xff000000u | std::uint32_t(y * 977); }},
      {"odd-widths", 7, 5, [&](int, int) { return std::uint32_t(random()); }},
      {"flat", 333, 77, [](int, int) { return 0xffe1e1dcu; }},
      {"noise-with-alpha", 301, 211, [&](int, int) { return std::uint32_t(random()); }},
      {"gradients", 511, 97,
       [](int x, int y) {
         return 0xff000000u | std::uint32_t(x % 256) << 16 | std::uint32_t(y % 256) << 8 |
                std::uint32_t((x ^ y) % 256);
       }},
      {"random-runs", 640, 200,
       [&](int, int) {
         if (coin(random) < 8) run = random();  // runs of one colour, some alpha
         // A stray pixel leaves the run's colour as it was, so the run resumes after it.
         return coin(random) < 3 ? std::uint32_t(random()) : run;
       }},
      {"arena-like", 900, 950, [&](int x, int y) { return ArenaLike(x, y, random); }},
      {"long-rows", 11001, 4,
       [&](int x, int y) {
         return x % 1000 < 500 ? 0xff405060u + std::uint32_t(y) : std::uint32_t(random());
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string file = File(std::string("table-") + c.Name);
    std::vector<std::uint32_t> pixels;
    // Each pixel is generated once and kept, because several patterns draw random numbers and a
    // second call would give other colours to compare with.
    for (int y = 0; y < c.Height; ++y)
      for (int x = 0; x < c.Width; ++x) pixels.push_back(c.Pixel(x, y));
    CPngRows png;
    std::string error;
    ASSERT_TRUE(png.Open(file, c.Width, c.Height, error)) << error;
    for (int y = 0; y < c.Height; ++y)
      png.AddRow(pixels.data() + static_cast<std::size_t>(y) * c.Width);
    ASSERT_TRUE(png.Finish(error)) << error;
    const QImage image(QString::fromStdString(file));
    ASSERT_EQ(image.width(), c.Width);
    ASSERT_EQ(image.height(), c.Height);
    EXPECT_FALSE(image.hasAlphaChannel());
    // Mismatches are counted, so a broken picture gives one failure rather than up to 855,000 for
    // the 900 by 950 case.
    int wrong = 0;
    for (int y = 0; y < c.Height; ++y)
      for (int x = 0; x < c.Width; ++x)
        wrong += (image.pixel(x, y) & 0xffffffu) !=
                 (pixels[static_cast<std::size_t>(y) * c.Width + x] & 0xffffffu);
    EXPECT_EQ(wrong, 0);
    std::filesystem::remove(file);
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
  // One row of the three announced, so Finish has to refuse.
  shortOne.AddRow(row);
  EXPECT_FALSE(shortOne.Finish(error));
  EXPECT_EQ(error, file + ": cannot write the picture: not every row was drawn");
  EXPECT_FALSE(std::filesystem::exists(file));

  const std::string full = File("full");
  {
    // The inner block ends this writer's life without Finish, so its destructor has run before the
    // file is looked for.
    CPngRows abandoned;
    ASSERT_TRUE(abandoned.Open(full, 2, 3, error)) << error;
    abandoned.AddRow(row);
  }
  EXPECT_FALSE(std::filesystem::exists(full));

  // A device that takes no bytes: its reason, and the device left alone.
  CPngRows device;
  ASSERT_TRUE(device.Open("/dev/full", 300, 300, error)) << error;
  std::mt19937 random(3);
  std::vector<std::uint32_t> noise(300);
  // Random pixels hardly compress, so plenty of bytes really go to the device, which opens
  // normally and fails only on writing.
  for (int y = 0; y < 300; ++y) {
    for (std::uint32_t& p : noise) p = random();
    device.AddRow(noise.data());
  }
  EXPECT_FALSE(device.Finish(error));
  EXPECT_EQ(error, "/dev/full: cannot write the picture: No space left on device");
  EXPECT_TRUE(std::filesystem::exists("/dev/full"));
}

}  // namespace
