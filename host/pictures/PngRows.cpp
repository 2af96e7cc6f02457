#include "PngRows.h"

#include <sys/stat.h>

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
  // Each row after its filter type byte.
  Row.assign(static_cast<std::size_t>(width) * 3 + 1, 0);
  Out.resize(16 * 1024);
  // Rows unfiltered, at the fastest level: drawn pictures (flat areas, lines,
  // text) repeat exactly, which the compressor finds in the bytes as they
  // are; filtered against their neighbours, the antialiased edges turn into
  // noise. For the arena picture this is both the fastest choice and the
  // smallest file (the usual per-row filter choice: twice the time, a file
  // a fifth larger). A 16 KiB window and a smaller hash take half the
  // compressor's memory (128 KiB) for a file about 3 % larger.
  if (deflateInit2(&Stream, Z_BEST_SPEED, Z_DEFLATED, 14, 7, Z_DEFAULT_STRATEGY) != Z_OK) {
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
  unsigned char* out = Row.data() + 1;  // after the type byte, 0: no filter
  for (int x = 0; x < Width; ++x) {
    const std::uint32_t p = pixels[x];
    out[3 * x] = static_cast<unsigned char>(p >> 16);
    out[3 * x + 1] = static_cast<unsigned char>(p >> 8);
    out[3 * x + 2] = static_cast<unsigned char>(p);
  }
  Deflate(Row.data(), Row.size(), Z_NO_FLUSH);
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
