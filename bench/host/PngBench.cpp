// Time to write a picture's rows as a PNG file with CPngRows, beside zlib at
// its fastest level as CPngRows used it before (unfiltered rows, a 16 KiB
// window, memory level 7), on the arena picture of a 1,000,000-tick run
// (drawn by trivane-sim at the start), on noise, and on the PNG named by
// TRIVANE_PNG_BENCH if set. Counters: the file's bytes, the rows' bytes.
#include <benchmark/benchmark.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <QImage>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "PngRows.h"

namespace {

// Pixels holds the rows from top to bottom with no padding, so row y starts at y * Width.
struct CPicture {
  std::string Name;
  int Width = 0, Height = 0;
  std::vector<std::uint32_t> Pixels;  // 0xAARRGGBB
};

// On Linux /dev/shm is backed by memory, so files written there keep most disk time out of the
// measurements.
std::string Scratch() { return std::filesystem::exists("/dev/shm") ? "/dev/shm" : "/tmp"; }

bool Load(const std::string& name, const std::string& file, CPicture& picture) {
  const QImage image = QImage(QString::fromStdString(file)).convertToFormat(QImage::Format_RGB32);
  if (image.isNull()) return false;
  // The assignment also empties Pixels, so one CPicture can be loaded again without keeping the
  // previous picture's rows. On a failed load the picture is left as it was.
  picture = {name, image.width(), image.height(), {}};
  for (int y = 0; y < image.height(); ++y) {
    const auto* row = reinterpret_cast<const std::uint32_t*>(image.constScanLine(y));
    picture.Pixels.insert(picture.Pixels.end(), row, row + image.width());
  }
  return true;
}

std::vector<CPicture> Pictures() {
  std::vector<CPicture> pictures;
  // The process id keeps the output folders of benchmarks running at the same time apart.
  const std::string out = Scratch() + "/trivane-png-bench-" + std::to_string(::getpid());
  const std::string command = std::string(TRIVANE_BIN_DIR) +
                              "/trivane-sim run umbra --ticks 1000000 --quiet --out " + out +
                              " > /dev/null";
  CPicture picture;
  // If the simulator or the load fails, the arena picture is left out and the benchmarks go on
  // with the others.
  if (std::system(command.c_str()) == 0 && Load("arena-1M", out + "/arena.png", picture))
    pictures.push_back(picture);
  else
    std::fprintf(stderr, "no arena picture: %s failed\n", command.c_str());
  std::filesystem::remove_all(out);
  if (const char* file = std::getenv("TRIVANE_PNG_BENCH"); file && Load("file", file, picture))
    pictures.push_back(picture);
  // The fixed seed gives the same noise on every run, so file sizes and times can be compared
  // between builds.
  std::mt19937 random(1);
  picture = {"noise", 900, 950, std::vector<std::uint32_t>(900 * 950)};
  for (std::uint32_t& p : picture.Pixels) p = random();
  pictures.push_back(picture);
  return pictures;
}

// The pictures are made once, on the first call, and live until the program exits, so pointers to
// them stay valid for the registered benchmarks.
const std::vector<CPicture>& All() {
  static const std::vector<CPicture> pictures = Pictures();
  return pictures;
}

std::uintmax_t Size(const std::string& file) {
  struct stat st {};
  return ::stat(file.c_str(), &st) == 0 ? static_cast<std::uintmax_t>(st.st_size) : 0;
}

// The file is deleted after its size is taken, so this has to come after the timed loop. A row
// counts three bytes a pixel and one filter byte: the 900x950 noise gives 950 * 2701 = 2,565,950.
void Counters(benchmark::State& state, const CPicture& picture, const std::string& file) {
  state.counters["file_bytes"] = static_cast<double>(Size(file));
  state.counters["row_bytes"] = static_cast<double>(picture.Height) * (3.0 * picture.Width + 1);
  std::remove(file.c_str());
}

void BM_PngRows(benchmark::State& state, const CPicture* shown) {
  const CPicture& picture = *shown;
  const std::string file = Scratch() + "/trivane-png-bench.png";
  std::string error;
  for (auto _ : state) {
    CPngRows png;
    if (!png.Open(file, picture.Width, picture.Height, error)) state.SkipWithError(error.c_str());
    for (int y = 0; y < picture.Height; ++y)
      png.AddRow(picture.Pixels.data() + static_cast<std::size_t>(y) * picture.Width);
    if (!png.Finish(error)) state.SkipWithError(error.c_str());
  }
  Counters(state, picture, file);
}

// The same file written as CPngRows wrote it with zlib.
void Chunk(std::FILE* file, const char* type, const unsigned char* data, std::size_t size) {
  // A chunk is its length, type, data and CRC, with the numbers in big-endian order. The length
  // counts the data alone, so the 13 bytes of IHDR give 00 00 00 0d, while the CRC covers type and
  // data.
  unsigned char head[8] = {static_cast<unsigned char>(size >> 24),
                           static_cast<unsigned char>(size >> 16),
                           static_cast<unsigned char>(size >> 8), static_cast<unsigned char>(size)};
  std::memcpy(head + 4, type, 4);
  uLong crc = crc32(0L, head + 4, 4);
  // For a null buffer crc32 returns its initial value and would lose the CRC of the type, so an
  // empty chunk such as IEND must skip this call.
  if (size > 0) crc = crc32(crc, data, static_cast<uInt>(size));
  const unsigned char tail[4] = {
      static_cast<unsigned char>(crc >> 24), static_cast<unsigned char>(crc >> 16),
      static_cast<unsigned char>(crc >> 8), static_cast<unsigned char>(crc)};
  std::fwrite(head, 1, 8, file);
  std::fwrite(data, 1, size, file);
  std::fwrite(tail, 1, 4, file);
}

void ZlibRows(const std::string& path, const CPicture& picture) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  std::fwrite(kSignature, 1, 8, file);
  const auto w = static_cast<std::uint32_t>(picture.Width),
             h = static_cast<std::uint32_t>(picture.Height);
  // Width and height are big-endian, so 900 becomes 00 00 03 84. The five bytes after them mean 8
  // bits a channel, RGB without alpha, and the standard compression, filtering and no interlacing.
  const unsigned char header[13] = {static_cast<unsigned char>(w >> 24),
                                    static_cast<unsigned char>(w >> 16),
                                    static_cast<unsigned char>(w >> 8),
                                    static_cast<unsigned char>(w),
                                    static_cast<unsigned char>(h >> 24),
                                    static_cast<unsigned char>(h >> 16),
                                    static_cast<unsigned char>(h >> 8),
                                    static_cast<unsigned char>(h),
                                    8,
                                    2,
                                    0,
                                    0,
                                    0};
  Chunk(file, "IHDR", header, sizeof header);
  z_stream stream{};
  deflateInit2(&stream, Z_BEST_SPEED, Z_DEFLATED, 14, 7, Z_DEFAULT_STRATEGY);
  // The first byte of the row buffer is the PNG filter type. It stays 0, no filter, because the
  // pixel loop writes from index 1 on.
  std::vector<unsigned char> row(w * 3 + 1, 0), out(16 * 1024);
  // There is one pass more than there are rows: at y == h no input is given and Z_FINISH makes
  // deflate write out what it still holds.
  for (std::uint32_t y = 0; y <= h; ++y) {
    const int flush = y < h ? Z_NO_FLUSH : Z_FINISH;
    if (y < h) {
      const std::uint32_t* pixels = picture.Pixels.data() + static_cast<std::size_t>(y) * w;
      for (std::uint32_t x = 0; x < w; ++x) {
        row[1 + 3 * x] = static_cast<unsigned char>(pixels[x] >> 16);
        row[2 + 3 * x] = static_cast<unsigned char>(pixels[x] >> 8);
        row[3 + 3 * x] = static_cast<unsigned char>(pixels[x]);
      }
    }
    stream.next_in = y < h ? row.data() : nullptr;
    stream.avail_in = y < h ? static_cast<uInt>(row.size()) : 0;
    for (;;) {
      stream.next_out = out.data();
      stream.avail_out = static_cast<uInt>(out.size());
      const int status = deflate(&stream, flush);
      // Deflate buffers its input, so many rows yield no output and no chunk. The IDAT chunks of
      // up to 16 KiB together form one zlib stream, and their borders need not match the rows.
      if (out.size() > stream.avail_out)
        Chunk(file, "IDAT", out.data(), out.size() - stream.avail_out);
      // While rows are being fed, space left in the output buffer means that deflate has taken all
      // the input. When finishing, only Z_STREAM_END shows that the stream is complete.
      if (flush == Z_FINISH ? status == Z_STREAM_END : stream.avail_out != 0) break;
    }
  }
  deflateEnd(&stream);
  Chunk(file, "IEND", nullptr, 0);
  std::fclose(file);
}

void BM_ZlibLevel1(benchmark::State& state, const CPicture* shown) {
  const CPicture& picture = *shown;
  const std::string file = Scratch() + "/trivane-png-bench-zlib.png";
  for (auto _ : state) ZlibRows(file, picture);
  Counters(state, picture, file);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  // The first call of All() runs the simulator and loads the pictures here, before any timing
  // starts. The benchmarks are registered at run time because their names depend on which pictures
  // could be loaded.
  for (const CPicture& picture : All()) {
    benchmark::RegisterBenchmark(("BM_PngRows/" + picture.Name).c_str(), BM_PngRows, &picture)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("BM_ZlibLevel1/" + picture.Name).c_str(), BM_ZlibLevel1, &picture)
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
}
