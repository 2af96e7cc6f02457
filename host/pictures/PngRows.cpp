#include "PngRows.h"

#include <spng.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace {

// zlib's level for the rows, left unfiltered. Drawn pictures (flat areas,
// lines, text) repeat exactly, in the row and from the row above, and a
// fast level finds those repeats in the bytes as they are; filtered against
// their neighbours, the antialiased edges turn into noise. On the arena
// picture of a 1,000,000-tick run (host_png_bench) level 2 is as fast as 1
// and 4 % smaller; one filter for every row takes half as long again, the
// best filter for each row five times as long, and both give larger files.
constexpr int kLevel = 2;

// `n` pixels 0xAARRGGBB to the bytes R, G, B.
void ToRgb(const std::uint32_t* in, int n, unsigned char* out) {
  for (int i = 0; i < n; ++i) {
    out[3 * i] = static_cast<unsigned char>(in[i] >> 16);
    out[3 * i + 1] = static_cast<unsigned char>(in[i] >> 8);
    out[3 * i + 2] = static_cast<unsigned char>(in[i]);
  }
}

}  // namespace

CPngRows::~CPngRows() {
  if (!File) return;
  Close();
  Discard();
}

void CPngRows::Discard() const {
  // Only a file of our own making: never a device or the like named as the picture.
  if (Regular) std::remove(Path.c_str());
}

int CPngRows::Write(spng_ctx*, void* user, void* data, std::size_t size) {
  auto& self = *static_cast<CPngRows*>(user);
  errno = 0;
  if (std::fwrite(data, 1, size, self.File) == size) return 0;
  if (!self.Reason) self.Reason = errno ? errno : EIO;
  return SPNG_IO_ERROR;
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
  Row.resize(static_cast<std::size_t>(width) * 3);
  Png = spng_ctx_new(SPNG_CTX_ENCODER);
  spng_ihdr header{};
  header.width = static_cast<std::uint32_t>(width);
  header.height = static_cast<std::uint32_t>(height);
  header.bit_depth = 8;
  header.color_type = SPNG_COLOR_TYPE_TRUECOLOR;
  int status = Png ? spng_set_png_stream(Png, &CPngRows::Write, this) : SPNG_EMEM;
  if (!status) status = spng_set_ihdr(Png, &header);
  if (!status) status = spng_set_option(Png, SPNG_FILTER_CHOICE, SPNG_DISABLE_FILTERING);
  if (!status) status = spng_set_option(Png, SPNG_IMG_COMPRESSION_LEVEL, kLevel);
  if (!status)
    status = spng_encode_image(Png, nullptr, 0, SPNG_FMT_PNG,
                               SPNG_ENCODE_PROGRESSIVE | SPNG_ENCODE_FINALIZE);
  Failure = status;
  return true;
}

void CPngRows::AddRow(const std::uint32_t* pixels) {
  if (Failure || Rows == Height) return;
  ToRgb(pixels, Width, Row.data());
  const int status = spng_encode_row(Png, Row.data(), Row.size());
  // The last row ends the file: libspng says so with SPNG_EOI.
  if (status && status != SPNG_EOI) Failure = status;
  ++Rows;
}

void CPngRows::Close() {
  spng_ctx_free(Png);
  Png = nullptr;
  if (!File) return;
  errno = 0;
  if (std::fclose(File) != 0 && !Reason) Reason = errno ? errno : EIO;
  File = nullptr;
}

bool CPngRows::Finish(std::string& error) {
  Close();
  if (Rows == Height && !Reason && !Failure) return true;
  Discard();
  const std::string why = Reason    ? std::strerror(Reason)
                          : Failure ? spng_strerror(Failure)
                                    : "not every row was drawn";
  error = Path + ": cannot write the picture: " + why;
  return false;
}
