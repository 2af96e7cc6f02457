#include "PngRows.h"

#include <sys/stat.h>
#include <zlib.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>

namespace {

void Put32(unsigned char* p, std::uint32_t v) {
  p[0] = static_cast<unsigned char>(v >> 24);
  p[1] = static_cast<unsigned char>(v >> 16);
  p[2] = static_cast<unsigned char>(v >> 8);
  p[3] = static_cast<unsigned char>(v);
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
    if constexpr (std::endian::native == std::endian::little) {
      // 0xAARRGGBB to the bytes R, G, B, two pixels at a time, with two
      // bytes more that the next pixels overwrite (the compressor's room has
      // bytes to spare after it).
      for (int i = 0; i < n; i += 2) {
        const std::uint64_t two =
            __builtin_bswap32(pixels[x + i]) >> 8 |
            std::uint64_t{__builtin_bswap32(pixels[x + std::min(i + 1, n - 1)]) >> 8} << 24;
        std::memcpy(out + 3 * i, &two, 8);
      }
    } else {
      for (int i = 0; i < n; ++i) {
        const std::uint32_t p = pixels[x + i];
        out[3 * i] = static_cast<unsigned char>(p >> 16);
        out[3 * i + 1] = static_cast<unsigned char>(p >> 8);
        out[3 * i + 2] = static_cast<unsigned char>(p);
      }
    }
    Compressor->Add(size);
    x += n;
  } while (x < Width);
  if (Compressor->Output().size() >= 32 * 1024) Data();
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
