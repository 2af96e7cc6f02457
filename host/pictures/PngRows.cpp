#include "PngRows.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

void Put32(unsigned char* p, std::uint32_t v) {
  p[0] = static_cast<unsigned char>(v >> 24);
  p[1] = static_cast<unsigned char>(v >> 16);
  p[2] = static_cast<unsigned char>(v >> 8);
  p[3] = static_cast<unsigned char>(v);
}

unsigned char Paeth(int a, int b, int c) {
  const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  return static_cast<unsigned char>(pa <= pb && pa <= pc ? a : pb <= pc ? b : c);
}

// GCC's -O2 turns a loop into vector code only when that costs nothing
// extra; the filter loops below gain about three times from it (clang does
// it at -O2 already).
#if defined(__GNUC__) && !defined(__clang__)
#define TRIVANE_VECTOR_LOOPS __attribute__((optimize("vect-cost-model=dynamic")))
#else
#define TRIVANE_VECTOR_LOOPS
#endif

// Row `cur` filtered with each PNG filter against the row above (`up`), 3
// bytes a pixel, into out[type]; returns the filter whose bytes, taken as
// signed, sum smallest (the usual encoders' choice). The first pixel, which
// has no left neighbour, is done apart, so the loops have no branches.
TRIVANE_VECTOR_LOOPS int FilterRow(const unsigned char* __restrict cur,
                                   const unsigned char* __restrict up, std::size_t n,
                                   unsigned char* const out[5]) {
  unsigned char* __restrict none = out[0];
  unsigned char* __restrict sub = out[1];
  unsigned char* __restrict above = out[2];
  unsigned char* __restrict average = out[3];
  unsigned char* __restrict paeth = out[4];
  const std::size_t first = std::min<std::size_t>(n, 3);
  for (std::size_t i = 0; i < first; ++i) {
    const int b = up[i], x = cur[i];
    none[i] = static_cast<unsigned char>(x);
    sub[i] = static_cast<unsigned char>(x);
    above[i] = static_cast<unsigned char>(x - b);
    average[i] = static_cast<unsigned char>(x - b / 2);
    paeth[i] = static_cast<unsigned char>(x - Paeth(0, b, 0));
  }
  for (std::size_t i = first; i < n; ++i) {
    const int a = cur[i - 3], b = up[i], c = up[i - 3], x = cur[i];
    none[i] = static_cast<unsigned char>(x);
    sub[i] = static_cast<unsigned char>(x - a);
    above[i] = static_cast<unsigned char>(x - b);
    average[i] = static_cast<unsigned char>(x - (a + b) / 2);
    const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    paeth[i] = static_cast<unsigned char>(x - (pa <= pb && pa <= pc ? a : pb <= pc ? b : c));
  }
  std::uint64_t cost[5] = {};
  for (int type = 0; type < 5; ++type) {
    const unsigned char* row = out[type];
    std::uint32_t sum = 0;  // at most 128 a byte: no overflow below 33 million bytes
    for (std::size_t i = 0; i < n; ++i)
      sum += static_cast<std::uint32_t>(std::abs(static_cast<signed char>(row[i])));
    cost[type] = sum;
  }
  int best = 0;
  for (int type = 1; type < 5; ++type)
    if (cost[type] < cost[best]) best = type;
  return best;
}

}  // namespace

CPngRows::~CPngRows() {
  if (Compressing) deflateEnd(&Stream);
  if (File) {
    std::fclose(File);
    Discard();
  }
}

void CPngRows::Discard() const {
  // Only a file of our own making: never a device or the like named as the picture.
  if (Regular) std::remove(Path.c_str());
}

bool CPngRows::Open(const std::string& path, int width, int height, std::string& error) {
  errno = 0;
  File = std::fopen(path.c_str(), "wb");
  if (!File) {
    error = path + ": cannot write the picture: " + std::strerror(errno ? errno : EIO);
    return false;
  }
  Path = path;
  struct stat st {};
  Regular = ::fstat(fileno(File), &st) == 0 && S_ISREG(st.st_mode);
  Width = width;
  Height = height;
  const std::size_t bytes = static_cast<std::size_t>(width) * 3;
  Previous.assign(bytes, 0);
  Current.resize(bytes);
  Filtered.resize(5 * (bytes + 1));  // each filter's row, after its type byte
  Out.resize(64 * 1024);
  // The fastest compression, tuned for filtered rows: the arena picture's
  // flat areas compress well at any level, and the default level took longer
  // than all the drawing (a 900 x 950 picture: about 20 ms less, 20 % larger).
  if (deflateInit2(&Stream, Z_BEST_SPEED, Z_DEFLATED, 15, 8, Z_FILTERED) != Z_OK) {
    error = path + ": cannot write the picture: the compressor did not start";
    return false;
  }
  Compressing = true;
  static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  errno = 0;
  if (std::fwrite(kSignature, 1, 8, File) != 8) Reason = errno ? errno : EIO;
  unsigned char header[13] = {};
  Put32(header, static_cast<std::uint32_t>(width));
  Put32(header + 4, static_cast<std::uint32_t>(height));
  header[8] = 8;  // bits per sample
  header[9] = 2;  // colour type: RGB
  Chunk("IHDR", header, sizeof header);
  return true;
}

void CPngRows::AddRow(const std::uint32_t* pixels) {
  const std::size_t n = Current.size();
  for (int x = 0; x < Width; ++x) {
    const std::uint32_t p = pixels[x];
    Current[3 * x] = static_cast<unsigned char>(p >> 16);
    Current[3 * x + 1] = static_cast<unsigned char>(p >> 8);
    Current[3 * x + 2] = static_cast<unsigned char>(p);
  }
  unsigned char* out[5];
  for (int type = 0; type < 5; ++type) out[type] = Filtered.data() + type * (n + 1) + 1;
  const int best = FilterRow(Current.data(), Previous.data(), n, out);
  out[best][-1] = static_cast<unsigned char>(best);
  Deflate(out[best] - 1, n + 1, Z_NO_FLUSH);
  Previous.swap(Current);
  ++Rows;
}

bool CPngRows::Finish(std::string& error) {
  Deflate(nullptr, 0, Z_FINISH);
  deflateEnd(&Stream);
  Compressing = false;
  Chunk("IEND", nullptr, 0);
  errno = 0;
  if (std::fclose(File) != 0 && !Reason) Reason = errno ? errno : EIO;
  File = nullptr;
  if (Rows == Height && !Reason) return true;
  Discard();
  error = Path + ": cannot write the picture: " +
          (Reason ? std::strerror(Reason) : "not every row was drawn");
  return false;
}

void CPngRows::Deflate(const unsigned char* data, std::size_t size, int flush) {
  Stream.next_in = const_cast<unsigned char*>(data);
  Stream.avail_in = static_cast<uInt>(size);
  for (;;) {
    Stream.next_out = Out.data();
    Stream.avail_out = static_cast<uInt>(Out.size());
    const int status = deflate(&Stream, flush);
    const std::size_t made = Out.size() - Stream.avail_out;
    if (made > 0) Chunk("IDAT", Out.data(), made);
    if (status == Z_STREAM_ERROR) {
      if (!Reason) Reason = EIO;
      return;
    }
    // Done when the compressor kept nothing back (at the end: when it has ended).
    if (flush == Z_FINISH ? status == Z_STREAM_END : Stream.avail_out != 0) return;
  }
}

void CPngRows::Chunk(const char* type, const unsigned char* data, std::size_t size) {
  unsigned char head[8];
  Put32(head, static_cast<std::uint32_t>(size));
  std::memcpy(head + 4, type, 4);
  uLong crc = crc32(0L, head + 4, 4);
  if (size > 0) crc = crc32(crc, data, static_cast<uInt>(size));
  unsigned char tail[4];
  Put32(tail, static_cast<std::uint32_t>(crc));
  errno = 0;
  const bool ok = std::fwrite(head, 1, 8, File) == 8 &&
                  (size == 0 || std::fwrite(data, 1, size, File) == size) &&
                  std::fwrite(tail, 1, 4, File) == 4;
  if (!ok && !Reason) Reason = errno ? errno : EIO;
}
