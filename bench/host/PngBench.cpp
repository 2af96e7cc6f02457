// Time to write a picture's rows as a PNG file with CPngRows (libspng at
// the level it uses, unfiltered), beside libspng at other levels and with
// its adaptive filters, on the arena picture of a 1,000,000-tick run (drawn
// by trivane-sim at the start), on noise, and on the PNG named by
// TRIVANE_PNG_BENCH if set. Counters: the file's bytes, the rows' bytes.
#include <benchmark/benchmark.h>
#include <spng.h>
#include <sys/stat.h>
#include <unistd.h>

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

// Rows lie top to bottom without padding, so Pixels holds Width * Height entries and row y starts
// at y * Width.
struct CPicture {
  std::string Name;
  int Width = 0, Height = 0;
  std::vector<std::uint32_t> Pixels;  // 0xAARRGGBB
};

// On Linux /dev/shm is a file system in memory, which keeps the disk's speed out of the timings.
std::string Scratch() { return std::filesystem::exists("/dev/shm") ? "/dev/shm" : "/tmp"; }

// Converting to RGB32 makes each pixel one 32-bit word, which the cast of the scan lines relies
// on. On a file that cannot be decoded it gives false and leaves picture as it was.
bool Load(const std::string& name, const std::string& file, CPicture& picture) {
  const QImage image = QImage(QString::fromStdString(file)).convertToFormat(QImage::Format_RGB32);
  if (image.isNull()) return false;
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
  if (std::system(command.c_str()) == 0 && Load("arena-1M", out + "/arena.png", picture))
    pictures.push_back(picture);
  else
    std::fprintf(stderr, "no arena picture: %s failed\n", command.c_str());
  // The pixels are in memory by now, so the run's folder can go.
  std::filesystem::remove_all(out);
  if (const char* file = std::getenv("TRIVANE_PNG_BENCH"); file && Load("file", file, picture))
    pictures.push_back(picture);
  // The fixed seed gives the same noise in each run, so file sizes can be compared between runs.
  std::mt19937 random(1);
  picture = {"noise", 900, 950, std::vector<std::uint32_t>(900 * 950)};
  for (std::uint32_t& p : picture.Pixels) p = random();
  pictures.push_back(picture);
  return pictures;
}

// Built on the first call, which runs the simulation, and kept unchanged until the program ends:
// the registered benchmarks hold pointers to its elements.
const std::vector<CPicture>& All() {
  static const std::vector<CPicture> pictures = Pictures();
  return pictures;
}

std::uintmax_t Size(const std::string& file) {
  struct stat st {};
  return ::stat(file.c_str(), &st) == 0 ? static_cast<std::uintmax_t>(st.st_size) : 0;
}

// Called after the timed loop, on the file its last pass left; the size must be read before the
// file is removed.
void Counters(benchmark::State& state, const CPicture& picture, const std::string& file) {
  state.counters["file_bytes"] = static_cast<double>(Size(file));
  // Three bytes a pixel and one filter byte a row: 900 x 950 gives 950 * 2701 = 2,565,950.
  state.counters["row_bytes"] = static_cast<double>(picture.Height) * (3.0 * picture.Width + 1);
  std::remove(file.c_str());
}

// Opening and finishing the file count in the time, as does whatever AddRow does with the 32-bit
// pixels.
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

// The whole picture through libspng at `level`, with `filters` (libspng's
// filter choice: 0 for none), as RGB bytes.
void BM_Spng(benchmark::State& state, const CPicture* shown) {
  const CPicture& picture = *shown;
  const std::string file = Scratch() + "/trivane-png-bench-spng.png";
  // The pixels are unpacked once, before the timed loop, so this conversion is not in the time:
  // 0xFF1E64C8 becomes 1E 64 C8.
  std::vector<unsigned char> rgb;
  for (std::uint32_t p : picture.Pixels)
    rgb.insert(rgb.end(), {static_cast<unsigned char>(p >> 16), static_cast<unsigned char>(p >> 8),
                           static_cast<unsigned char>(p)});
  for (auto _ : state) {
    std::FILE* out = std::fopen(file.c_str(), "wb");
    spng_ctx* png = spng_ctx_new(SPNG_CTX_ENCODER);
    spng_ihdr header{};
    header.width = static_cast<std::uint32_t>(picture.Width);
    header.height = static_cast<std::uint32_t>(picture.Height);
    header.bit_depth = 8;
    header.color_type = SPNG_COLOR_TYPE_TRUECOLOR;
    spng_set_png_file(png, out);
    spng_set_ihdr(png, &header);
    spng_set_option(png, SPNG_IMG_COMPRESSION_LEVEL, static_cast<int>(state.range(0)));
    spng_set_option(png, SPNG_FILTER_CHOICE, static_cast<int>(state.range(1)));
    // SPNG_FMT_PNG says that the bytes already have the header's layout; SPNG_ENCODE_FINALIZE also
    // writes the end of the PNG.
    if (spng_encode_image(png, rgb.data(), rgb.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE) != 0)
      state.SkipWithError("libspng failed");
    spng_ctx_free(png);
    std::fclose(out);
  }
  Counters(state, picture, file);
}

}  // namespace

// Benchmarks are registered here because their pictures are known only at run time. All() makes
// the pictures even when a filter picks few benchmarks.
int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  for (const CPicture& picture : All()) {
    benchmark::RegisterBenchmark(("BM_PngRows/" + picture.Name).c_str(), BM_PngRows, &picture)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("BM_Spng/" + picture.Name).c_str(), BM_Spng, &picture)
        ->ArgNames({"level", "filters"})
        ->Args({1, 0})
        ->Args({3, 0})
        ->Args({2, SPNG_FILTER_CHOICE_ALL})
        ->Args({6, SPNG_FILTER_CHOICE_ALL})
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
}
