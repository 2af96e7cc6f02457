#include "PngRows.h"

#include <sys/stat.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

void Put32(unsigned char* p, std::uint32_t v) {
  p[0] = static_cast<unsigned char>(v >> 24);
  p[1] = static_cast<unsigned char>(v >> 16);
  p[2] = static_cast<unsigned char>(v >> 8);
  p[3] = static_cast<unsigned char>(v);
}

// `n` pixels 0xAARRGGBB to the bytes R, G, B.
void ToRgbBytes(const std::uint32_t* in, int n, unsigned char* out) {
  for (int i = 0; i < n; ++i) {
    out[3 * i] = static_cast<unsigned char>(in[i] >> 16);
    out[3 * i + 1] = static_cast<unsigned char>(in[i] >> 8);
    out[3 * i + 2] = static_cast<unsigned char>(in[i]);
  }
}

#if defined(__x86_64__)
// The same four pixels at a time with SSSE3's byte shuffle, which writes 4
// bytes more after them (the compressor's room has bytes to spare).
__attribute__((target("ssse3"))) void ToRgbShuffled(const std::uint32_t* in, int n,
                                                    unsigned char* out) {
  const __m128i order = _mm_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1);
  int i = 0;
  for (; i + 4 <= n; i += 4) {
    // The row's pixels 512 bytes on asked for early: they come from another core's cache.
    _mm_prefetch(reinterpret_cast<const char*>(in + std::min(i + 128, n)), _MM_HINT_T0);
    const __m128i four = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 3 * i), _mm_shuffle_epi8(four, order));
  }
  ToRgbBytes(in + i, n - i, out + 3 * i);
}
#endif

void ToRgb(const std::uint32_t* in, int n, unsigned char* out) {
#if defined(__x86_64__)
  static const bool shuffle = __builtin_cpu_supports("ssse3");
  if (shuffle) return ToRgbShuffled(in, n, out);
#endif
  ToRgbBytes(in, n, out);
}

}  // namespace

CPngRows::~CPngRows() {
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
  // Rows unfiltered: drawn pictures (flat areas, lines, text) repeat
  // exactly, in the row and from the row above, which the compressor looks
  // for in the bytes as they are; filtered against their neighbours, the
  // antialiased edges turn into noise.
  Compressor = std::make_unique<CDeflate>(static_cast<std::size_t>(width) * 3 + 1);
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
  // The filter type byte (0: none), then the pixels as RGB, in pieces the
  // compressor takes at once.
  constexpr int kPiece = static_cast<int>(CDeflate::kMaxRoom - 1) / 3;
  int x = 0;
  do {
    const int n = std::min(Width - x, kPiece);
    const std::size_t size = static_cast<std::size_t>(n) * 3 + (x == 0);
    unsigned char* out = Compressor->Room(size);
    if (x == 0) *out++ = 0;
    ToRgb(pixels + x, n, out);
    Compressor->Add(size);
    x += n;
  } while (x < Width);
  // Each block into the file once it is made: the compressor's output stays small.
  if (!Compressor->Output().empty()) Data();
  ++Rows;
}

bool CPngRows::Finish(std::string& error) {
  Compressor->Finish();
  Data();
  Compressor.reset();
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

void CPngRows::Data() {
  std::vector<unsigned char>& data = Compressor->Output();
  Chunk("IDAT", data.data(), data.size());
  data.clear();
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
