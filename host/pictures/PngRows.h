// A PNG file (8-bit RGB, not interlaced) written row by row as a picture is
// drawn, so that the picture never has to be in memory whole: each row is
// compressed into the file at once.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "Deflate.h"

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
  // the file is closed; false with the system's reason when a write failed.
  bool Finish(std::string& error);

 private:
  void Chunk(const char* type, const unsigned char* data, std::size_t size);
  // Writes the compressed data made so far as a chunk.
  void Data();
  // Removes an unfinished file.
  void Discard() const;

  std::FILE* File = nullptr;
  std::string Path;
  int Width = 0, Height = 0, Rows = 0;
  int Reason = 0;        // errno of the first failed write
  bool Regular = false;  // the file is a plain file (not a device)
  std::unique_ptr<CDeflate> Compressor;
};
