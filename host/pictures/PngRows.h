// A PNG file (8-bit RGB, not interlaced) written row by row through libspng
// as a picture is drawn, so that the picture never has to be in memory
// whole: each row is compressed into the file at once.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

struct spng_ctx;

class CPngRows {
 public:
  CPngRows() = default;
  CPngRows(const CPngRows&) = delete;
  CPngRows& operator=(const CPngRows&) = delete;
  // An unfinished file is removed (when it is a plain file).
  ~CPngRows();

  // Creates the file and writes the header; false with the system's reason.
  bool Open(const std::string& path, int width, int height, std::string& error);
  // The next row: `width` pixels as 0xAARRGGBB (the alpha is left out).
  void AddRow(const std::uint32_t* pixels);
  // After the last row: the rest of the data and the end of the file, then
  // the file is closed; false with the reason when a write failed.
  bool Finish(std::string& error);

 private:
  // libspng's output: the bytes to the file, the first failure's errno kept.
  static int Write(spng_ctx* ctx, void* user, void* data, std::size_t size);
  void Close();
  // Removes an unfinished file.
  void Discard() const;

  std::FILE* File = nullptr;
  spng_ctx* Png = nullptr;
  std::string Path;
  std::vector<unsigned char> Row;  // the row being added, as R, G, B bytes
  int Width = 0, Height = 0, Rows = 0;
  int Reason = 0;        // errno of the first failed write
  int Failure = 0;       // libspng's first error other than a write's
  bool Regular = false;  // the file is a plain file (not a device)
};
