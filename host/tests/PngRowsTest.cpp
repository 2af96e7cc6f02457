/*
 * Writes pictures row by row as PNG, compresses bare byte streams and builds Huffman code lengths,
 * then judges the results with independent readers: Qt for pixels, zlib for chunk sums and
 * compressed data. The picture tests fill a pixel vector and send it through WriteAndRead; the
 * larger one also takes the file apart with PngRowsOf. Compress and Inflate make the same round
 * trip for streams. Generators have fixed seeds, but one serves a whole test, so a case added in
 * the middle changes the random content of later ones.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <QImage>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "Deflate.h"
#include "PngRows.h"

namespace {

std::string File(const std::string& name) {
  // Two tests have cases of the same name, such as one-pixel and flat. One of them adds a prefix
  // to the name, or both would write the same file when run side by side.
  return std::string(TRIVANE_BUILD_DIR) + "/png-rows-" + name + ".png";
}

// Writes `pixels` (width x height, 0xAARRGGBB) row by row and reads the
// file back with Qt's own reader.
QImage WriteAndRead(const std::string& file, const std::vector<std::uint32_t>& pixels, int width,
                    int height) {
  // The order is Open, one AddRow for each of the `height` rows, then Finish. The checks are
  // EXPECTs because gtest's ASSERTs need a void function; an unreadable file gives a null QImage
  // of width 0, which the callers' size checks catch.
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
    // Differences are counted, so a broken picture gives one failure and not one per pixel. The
    // masks drop the top byte, where the noise has random alpha but an image without alpha reads
    // as opaque.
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

  // This writer is destroyed without Finish. The check stands after the inner block because the
  // destructor runs at its brace, and the unfinished file has to be gone by then.
  const std::string full = File("full");
  {
    CPngRows abandoned;
    ASSERT_TRUE(abandoned.Open(full, 2, 3, error)) << error;
    abandoned.AddRow(row);
  }
  EXPECT_FALSE(std::filesystem::exists(full));
}

// A zlib stream inflated by zlib itself; empty with `ok` false when zlib
// rejects it or it does not end where the data ends.
std::vector<unsigned char> Inflate(const std::vector<unsigned char>& data, bool& ok) {
  std::vector<unsigned char> out;
  z_stream stream{};
  ok = inflateInit(&stream) == Z_OK;
  stream.next_in = const_cast<unsigned char*>(data.data());
  stream.avail_in = static_cast<uInt>(data.size());
  int status = Z_OK;
  unsigned char piece[64 * 1024];
  while (ok && status == Z_OK) {
    stream.next_out = piece;
    stream.avail_out = sizeof piece;
    status = inflate(&stream, Z_NO_FLUSH);
    out.insert(out.end(), piece, piece + (sizeof piece - stream.avail_out));
  }
  ok = ok && status == Z_STREAM_END && stream.avail_in == 0;
  inflateEnd(&stream);
  return ok ? out : std::vector<unsigned char>{};
}

// PNG keeps its numbers high byte first: 00 00 01 2c reads as 300. The bytes are widened to
// unsigned before the shift, so a top byte from 0x80 up doesn't land in the sign bit of an int.
std::uint32_t Big32(const unsigned char* p) {
  return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

// The rows of a PNG file as zlib inflates them (each row's filter type byte
// first), after checking the chunks' sums and the header.
std::vector<unsigned char> PngRowsOf(const std::string& file, int width, int height) {
  std::ifstream in(file, std::ios::binary);
  const std::vector<unsigned char> png((std::istreambuf_iterator<char>(in)), {});
  static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  EXPECT_TRUE(png.size() > 8 && std::equal(kSignature, kSignature + 8, png.begin()));
  std::vector<unsigned char> data;
  // A chunk is a 4-byte length, a 4-byte type, the data and a 4-byte sum, so 12 bytes besides the
  // data. The header chunk at 8 holds 13 bytes of data, which puts the next one at 8 + 12 + 13 =
  // 33.
  for (std::size_t at = 8; at + 12 <= png.size();) {
    const std::uint32_t size = Big32(&png[at]);
    if (at + 12 + size > png.size()) break;
    const std::string type(png.begin() + at + 4, png.begin() + at + 8);
    // The sum covers the type and the data but not the length.
    EXPECT_EQ(crc32(0, &png[at + 4], size + 4), Big32(&png[at + 8 + size])) << type;
    if (type == "IHDR") {
      EXPECT_EQ(Big32(&png[at + 8]), static_cast<std::uint32_t>(width));
      EXPECT_EQ(Big32(&png[at + 12]), static_cast<std::uint32_t>(height));
    }
    // One zlib stream may be split over several IDAT chunks at any byte, so the pieces are joined
    // before inflating.
    if (type == "IDAT") data.insert(data.end(), png.begin() + at + 8, png.begin() + at + 8 + size);
    at += 12 + size;
  }
  bool ok = false;
  std::vector<unsigned char> rows = Inflate(data, ok);
  EXPECT_TRUE(ok) << "zlib's inflate rejects the data of " << file;
  return rows;
}

// A picture like the arena's: a flat background and frame, antialiased
// slanting lines, a radial glow, small grey marks, runs of repeated rows.
std::uint32_t ArenaLike(int x, int y, std::mt19937& random) {
  if (x < 40 || y < 30 || x > 860 || y > 900) return 0xffe0e0dcu;
  if (x == 40 || y == 30 || x == 860 || y == 900) return 0xff202020u;
  const double glow = std::hypot(x - 250.0, y - 200.0);
  // The glow lowers only the blue byte: it takes at most 0x90 from 0xf0, so nothing is borrowed
  // from green. At a distance of 100 it takes half, 0x48, and leaves 0xa8.
  std::uint32_t p =
      glow < 200 ? 0xfff8f8f0u - std::uint32_t((200 - glow) / 200 * 0x90) : 0xfff8f8f0u;
  // The 3000 keeps the left side of % positive, since 5x - 2y falls to -1593 inside the frame (x =
  // 41, y = 899). A negative remainder would pass `other < 2` and turn whole areas into noise.
  const int line = (x * 3 + y * 7) % 211, other = (x * 5 - y * 2 + 3000) % 307;
  if (line < 3) p = 0xff2060c0u + std::uint32_t(line * 0x101010);
  if (other < 2) p = 0xff000000u | (random() & 0xff) * 0x010101u;
  if (y > 700 && y < 712 && x % 9 < 5) p = 0xff808080u + std::uint32_t((x * y) % 40);
  return p;
}

// Every row of every picture comes back from the file exactly, read both
// by zlib's inflate (as the bytes written) and by Qt: sizes from one pixel
// to rows longer than the compressor's window, any content.
TEST(PngRows, EveryPictureComesBackExactlyThroughZlibAndQt) {
  // The lambdas below capture these by reference, and `run` keeps its colour from pixel to pixel
  // and across row ends, so the content depends on asking for the pixels in row order.
  std::mt19937 random(20261220);
  std::uniform_int_distribution<int> coin(0, 99);
  std::uint32_t run = 0xff336699u;
  const struct {
    const char* Name;
    int Width, Height;
    std::function<std::uint32_t(int x, int y)> Pixel;
  } cases[] = {
      {"one-pixel", 1, 1, [](int, int) { return 0xff000000u; }},
      {"one-row", 1000, 1,
       [](int x, int) { return 0xff000000u | std::uint32_t(x * 2654435761u >> 8); }},
      {"one-column", 1, 300,
       [](int, int y) { return 0xff000000u | std::uint32_t(y % 3 * 0x404040); }},
      {"odd-widths", 7, 5, [&](int, int) { return std::uint32_t(random()); }},
      {"flat", 333, 77, [](int, int) { return 0xffe1e1dcu; }},
      {"noise", 301, 211, [&](int, int) { return std::uint32_t(random()); }},
      {"gradients", 511, 97,
       [](int x, int y) {
         return 0xff000000u | std::uint32_t(x % 256) << 16 | std::uint32_t(y % 256) << 8 |
                std::uint32_t((x ^ y) % 256);
       }},
      {"repeated-rows", 250, 120,
       [](int x, int y) {
         // The row enters only as y / 10, so the rows of each block of ten are identical. The
         // product wraps as unsigned, and the shift by 8 leaves 24 bits, which keeps alpha at
         // 0xff.
         return 0xff000000u | std::uint32_t((x * 7919 + y / 10 * 104729) * 2654435761u >> 8);
       }},
      {"random-runs", 640, 200,
       [&](int, int) {
         if (coin(random) < 8) run = random();  // runs of one colour, some alpha
         return coin(random) < 3 ? std::uint32_t(random()) : run;
       }},
      {"arena-like", 900, 950, [&](int x, int y) { return ArenaLike(x, y, random); }},
      {"row-longer-than-the-window", 11001, 4,
       [&](int x, int y) {
         // A row takes 1 + 11001 * 3 = 33004 bytes, more than the 32768 deflate can reach back, so
         // the same place in the row above is out of reach.
         return x % 1000 < 500 ? 0xff405060u + std::uint32_t(y) : std::uint32_t(random());
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string file = File(std::string("table-") + c.Name);
    std::vector<std::uint32_t> pixels;
    for (int y = 0; y < c.Height; ++y)
      for (int x = 0; x < c.Width; ++x) pixels.push_back(c.Pixel(x, y));
    const QImage image = WriteAndRead(file, pixels, c.Width, c.Height);
    std::vector<unsigned char> expected;
    for (int y = 0; y < c.Height; ++y) {
      // Filter type 0 means unfiltered, and the writer has to use it for every row, or the
      // inflated bytes would not match. A pixel 0xff336699 becomes the bytes 33 66 99.
      expected.push_back(0);
      for (int x = 0; x < c.Width; ++x) {
        const std::uint32_t p = pixels[static_cast<std::size_t>(y) * c.Width + x];
        expected.insert(expected.end(),
                        {static_cast<unsigned char>(p >> 16), static_cast<unsigned char>(p >> 8),
                         static_cast<unsigned char>(p)});
      }
    }
    EXPECT_TRUE(PngRowsOf(file, c.Width, c.Height) == expected);
    ASSERT_EQ(image.width(), c.Width);
    ASSERT_EQ(image.height(), c.Height);
    std::vector<unsigned char> read;  // Qt's pixels as the same rows
    for (int y = 0; y < c.Height; ++y) {
      read.push_back(0);
      for (int x = 0; x < c.Width; ++x) {
        const QRgb p = image.pixel(x, y);
        read.insert(read.end(),
                    {static_cast<unsigned char>(qRed(p)), static_cast<unsigned char>(qGreen(p)),
                     static_cast<unsigned char>(qBlue(p))});
      }
    }
    EXPECT_TRUE(read == expected);
    std::filesystem::remove(file);
  }
}

// Compresses `data` handed over in pieces of the sizes `random` picks.
std::vector<unsigned char> Compress(const std::vector<unsigned char>& data, std::size_t stride,
                                    std::mt19937& random) {
  CDeflate deflate(stride);
  std::vector<unsigned char> out;
  std::uniform_int_distribution<std::size_t> size(1, CDeflate::kMaxRoom);
  for (std::size_t at = 0; at < data.size();) {
    const std::size_t n = std::min(size(random), data.size() - at);
    std::copy_n(data.begin() + at, n, deflate.Room(n));
    deflate.Add(n);
    at += n;
    out.insert(out.end(), deflate.Output().begin(), deflate.Output().end());
    deflate.Output().clear();
  }
  deflate.Finish();
  out.insert(out.end(), deflate.Output().begin(), deflate.Output().end());
  return out;
}

// The stream's edges: the longest matches (258), the farthest (32768), a
// stride beyond the window (not used), noise stored at barely more than its
// size, nothing at all; each inflated by zlib to the input.
TEST(Deflate, StreamsInflateToTheirInputAtTheEdges) {
  std::mt19937 random(5);
  const auto noise = [&](std::size_t n) {
    std::vector<unsigned char> v(n);
    for (unsigned char& b : v) b = static_cast<unsigned char>(random());
    return v;
  };
  const auto repeat = [](std::vector<unsigned char> v, int times) {
    const std::size_t n = v.size();
    for (int t = 1; t < times; ++t)
      v.insert(v.end(), v.begin(), v.begin() + static_cast<std::ptrdiff_t>(n));
    return v;
  };
  std::geometric_distribution<int> skew(0.3);
  std::vector<unsigned char> skewed(300000);
  for (unsigned char& b : skewed) b = static_cast<unsigned char>(std::min(skew(random), 255));
  // The size bound shows that the compression worked, not only that the result is right. A million
  // equal bytes make about 3876 matches of 258, and 1200 bytes leave under 2.5 bits for each. With
  // the period of 32768 at its stride, 2000 bytes beyond the first period have to cover the other
  // three.
  const struct {
    const char* Name;
    std::size_t Stride;
    std::vector<unsigned char> Data;
    std::size_t Most;  // bytes the stream may take at most
  } cases[] = {
      {"nothing", 0, {}, 16},
      {"one byte", 0, {42}, 16},
      {"flat: matches of 258", 0, std::vector<unsigned char>(1000000, 0x55), 1200},
      {"period 32768 at the stride", 32768, repeat(noise(32768), 4), 32768 + 2000},
      {"period 32768 by its bytes", 0, repeat(noise(32768), 4), 4 * 32768 + 200},
      {"period 32769, stride beyond the window", 32769, repeat(noise(32769), 3), 3 * 32769 + 200},
      {"noise: stored", 0, noise(500000), 500000 + 500},
      {"skewed bytes", 901, skewed, 300000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::vector<unsigned char> stream = Compress(c.Data, c.Stride, random);
    bool ok = false;
    EXPECT_TRUE(Inflate(stream, ok) == c.Data);
    // The case of nothing rests on this check, because Inflate returns an empty vector on failure
    // as well.
    EXPECT_TRUE(ok);
    EXPECT_LE(stream.size(), c.Most);
  }
}

// Code lengths: never longer than the limit, a complete code (Kraft's sum
// exactly 1) of at least two codes, the more frequent never longer.
TEST(Deflate, HuffmanLengthsAreCompleteAndLimited) {
  // Fibonacci frequencies give the deepest Huffman trees: 30 symbols would take 29 bits, so the
  // limit of 15 has to cut in.
  std::vector<std::uint32_t> fibonacci = {1, 1};
  while (fibonacci.size() < 30) fibonacci.push_back(fibonacci.end()[-1] + fibonacci.end()[-2]);
  // Of the three used symbols the frequent one gets one bit and the others two bits each: 1/2 +
  // 1/4 + 1/4 = 1, hence a longest code of 2.
  std::vector<std::uint32_t> sparse(286, 0);
  sparse[7] = 5;
  sparse[256] = 1;
  sparse[285] = 1000;
  const struct {
    const char* Name;
    std::vector<std::uint32_t> Freq;
    int Limit, Longest;  // the limit, and the longest code expected
  } cases[] = {
      {"fibonacci (unlimited: 29 bits)", fibonacci, 15, 15},
      {"fibonacci of 19, code lengths' limit", {fibonacci.begin(), fibonacci.begin() + 19}, 7, 7},
      {"none used", std::vector<std::uint32_t>(30, 0), 15, 1},
      {"one used", {0, 0, 9, 0}, 15, 1},
      {"two used", {3, 0, 0, 1000}, 15, 1},
      {"uniform", std::vector<std::uint32_t>(256, 10), 15, 8},
      {"sparse", sparse, 15, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    std::vector<std::uint8_t> lengths(c.Freq.size());
    HuffmanLengths(c.Freq.data(), c.Freq.size(), c.Limit, lengths.data());
    std::uint64_t kraft = 0;
    int codes = 0;
    for (std::size_t s = 0; s < lengths.size(); ++s) {
      ASSERT_LE(lengths[s], c.Limit);
      // Only used symbols are bound to have a code. With none or one used, unused symbols have to
      // fill up the two one-bit codes that a complete code needs.
      if (c.Freq[s]) {
        EXPECT_GT(lengths[s], 0) << s;
      }
      // The sum is kept in whole numbers with 2^32 standing for 1, so it is exact: a length of 2
      // adds 2^30. The limit checked above keeps the shift in range.
      if (lengths[s]) kraft += std::uint64_t{1} << (32 - lengths[s]), ++codes;
      // Pairs with an unused symbol are left out, as its length is 0 or a filler that says nothing
      // of frequency.
      for (std::size_t t = 0; t < lengths.size(); ++t)
        if (c.Freq[s] > c.Freq[t] && c.Freq[t]) {
          EXPECT_LE(lengths[s], lengths[t]) << s << " " << t;
        }
    }
    EXPECT_EQ(kraft, std::uint64_t{1} << 32);
    EXPECT_GE(codes, 2);
    EXPECT_EQ(*std::max_element(lengths.begin(), lengths.end()), c.Longest);
  }
}

}  // namespace
