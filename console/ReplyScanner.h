// Formatted input over one reply line, directive by directive: literal
// characters, 32-bit integers (%ld), single-precision floats (%f) and words
// (%s). Each directive stores its value only when it matched.
#pragma once

#include <cstddef>
#include <cstdint>

class CReplyScanner {
 public:
  explicit CReplyScanner(const char* text) : Cursor(text) {}

  // The next character is c.
  bool Literal(char c);
  // Skips white space, reads an optional sign and decimal digits; values
  // beyond 32 bits are clamped to the 32-bit range.
  bool Integer(std::int32_t* out);
  // Skips white space, reads a decimal floating-point number.
  bool Float(float* out);
  // Skips white space, reads the characters up to the next white space into
  // out (size bytes, NUL-terminated). A word that doesn't fit is cut to fit
  // and the directive fails.
  bool Word(char* out, std::size_t size);

 private:
  void SkipSpace();

  const char* Cursor;
};
