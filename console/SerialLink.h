// The two primitives the serial command set needs from its link: read exactly
// count bytes, write count bytes. CSerialPort implements them over a terminal
// device; tests and fuzz targets put their own link in its place.
#pragma once

#include <cstddef>

class CSerialLink {
 public:
  virtual ~CSerialLink() = default;

  // Reads exactly count bytes into buffer; false when the link can't deliver them.
  virtual bool Read(std::size_t count, void* buffer) = 0;
  // Hands count bytes from buffer to the line; reports nothing.
  virtual void Write(std::size_t count, const void* buffer) = 0;
};
