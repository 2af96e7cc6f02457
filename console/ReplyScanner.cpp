#include "ReplyScanner.h"

#include <cstdlib>
#include <cstring>

namespace {

bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Longest decimal floating-point number at p: [sign] digits [. digits]
// [e [sign] digits], with at least one mantissa digit; nullptr if none.
const char* EndOfFloat(const char* p) {
  if (*p == '+' || *p == '-') ++p;
  bool digits = false;
  while (IsDigit(*p)) ++p, digits = true;
  if (*p == '.') {
    ++p;
    while (IsDigit(*p)) ++p, digits = true;
  }
  if (!digits) return nullptr;
  if (*p == 'e' || *p == 'E') {
    const char* q = p + 1;
    if (*q == '+' || *q == '-') ++q;
    if (IsDigit(*q)) {
      while (IsDigit(*q)) ++q;
      p = q;
    }
  }
  return p;
}

}  // namespace

void CReplyScanner::SkipSpace() {
  while (IsSpace(*Cursor)) ++Cursor;
}

bool CReplyScanner::Literal(char c) {
  if (*Cursor != c || c == '\0') return false;
  ++Cursor;
  return true;
}

bool CReplyScanner::Integer(std::int32_t* out) {
  SkipSpace();
  const char* p = Cursor;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  if (!IsDigit(*p)) return false;
  // Accumulate with saturation just past the 32-bit range, then clamp.
  constexpr std::int64_t kCap = std::int64_t{INT32_MAX} + 1;
  std::int64_t magnitude = 0;
  while (IsDigit(*p)) {
    if (magnitude < kCap) magnitude = magnitude * 10 + (*p - '0');
    if (magnitude > kCap) magnitude = kCap;
    ++p;
  }
  const std::int64_t value = negative ? -magnitude : magnitude;
  *out = value > INT32_MAX ? INT32_MAX : static_cast<std::int32_t>(value);
  Cursor = p;
  return true;
}

bool CReplyScanner::Float(float* out) {
  SkipSpace();
  const char* end = EndOfFloat(Cursor);
  if (end == nullptr) return false;
  // Convert a copy of exactly the characters matched, so that strtof can't
  // read further (hexadecimal or "inf" forms are not part of the format).
  char number[1024];
  std::size_t length = static_cast<std::size_t>(end - Cursor);
  if (length >= sizeof number) length = sizeof number - 1;
  std::memcpy(number, Cursor, length);
  number[length] = '\0';
  *out = std::strtof(number, nullptr);
  Cursor = end;
  return true;
}

bool CReplyScanner::Word(char* out, std::size_t size) {
  SkipSpace();
  if (*Cursor == '\0' || size == 0) return false;
  std::size_t length = 0;
  bool fits = true;
  while (*Cursor != '\0' && !IsSpace(*Cursor)) {
    if (length + 1 < size) {
      out[length++] = *Cursor;
    } else {
      fits = false;
    }
    ++Cursor;
  }
  out[length] = '\0';
  return fits;
}
