#include "Trace.h"

#include <zlib.h>

#define FMT_HEADER_ONLY
#include <fmt/format.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// Bytes written to the file at a time, and the most one row can take: 20
// digits of tick and of robot, the time, 17 numbers and the events.
constexpr std::size_t kBufferBytes = std::size_t{256} << 10;
constexpr std::size_t kLongestRow = 1024;

constexpr const char* kEventTexts[8] = {
    "",          "bump",           "return",           "bump return",
    "nonfinite", "bump nonfinite", "return nonfinite", "bump return nonfinite"};

char* WriteInteger(char* out, std::uint64_t value) {
  return std::to_chars(out, out + 20, value).ptr;
}

char* WriteText(char* out, const char* text) {
  while (*text) *out++ = *text++;
  return out;
}

}  // namespace

char* WriteNumber(char* out, double value) {
  // Whole numbers as integers (1000000, not 1e+06), others in their shortest form.
  if (value == std::trunc(value) && std::fabs(value) < 1.0e15 &&
      !(value == 0.0 && std::signbit(value)))
    return std::to_chars(out, out + kNumberChars, static_cast<long long>(value)).ptr;
  if (!std::isfinite(value) || value == 0.0)
    return std::to_chars(out, out + kNumberChars, value).ptr;
  // The shortest digits that read back to the value, closest to it (the
  // same digits std::to_chars finds, found faster), written as to_chars
  // writes them: fixed or scientific, whichever is shorter, fixed on a tie.
  const auto decimal = fmt::detail::dragonbox::to_decimal(value);
  std::uint64_t digits = decimal.significand;
  int exponent = decimal.exponent;
  while (digits % 10 == 0) digits /= 10, ++exponent;
  char text[20];
  const int n = static_cast<int>(std::to_chars(text, text + sizeof text, digits).ptr - text);
  const int point = n + exponent;  // digits before the decimal point (<= 0: none)
  const int scientific = point - 1;
  const int exponentDigits = std::abs(scientific) >= 100 ? 3 : 2;
  const int scientificLength = n + (n > 1 ? 1 : 0) + 2 + exponentDigits;
  const int fixedLength = exponent >= 0 ? n + exponent : point > 0 ? n + 1 : 2 - point + n;
  // A whole number of 1e15 or more in fixed form: to_chars writes its exact
  // digits, not the shortest ones padded with zeros.
  if (fixedLength <= scientificLength && exponent >= 0)
    return std::to_chars(out, out + kNumberChars, value).ptr;
  if (value < 0.0) *out++ = '-';
  if (fixedLength <= scientificLength) {
    if (point > 0) {
      out = std::copy(text, text + point, out);
      *out++ = '.';
      return std::copy(text + point, text + n, out);
    }
    *out++ = '0';
    *out++ = '.';
    out = std::fill_n(out, -point, '0');
    return std::copy(text, text + n, out);
  }
  *out++ = text[0];
  if (n > 1) {
    *out++ = '.';
    out = std::copy(text + 1, text + n, out);
  }
  *out++ = 'e';
  *out++ = scientific < 0 ? '-' : '+';
  const int e = std::abs(scientific);
  if (e >= 100) *out++ = static_cast<char>('0' + e / 100);
  *out++ = static_cast<char>('0' + e / 10 % 10);
  *out++ = static_cast<char>('0' + e % 10);
  return out;
}

void AppendNumber(std::string& out, double value) {
  char buffer[kNumberChars];
  out.append(buffer, WriteNumber(buffer, value));
}

std::string EventText(std::uint32_t events) {
  return kEventTexts[events & (kEventBump | kEventReturn | kEventNonFinite)];
}

double WrapDegrees(double degrees) {
  double h = std::fmod(degrees, 360.0);
  if (h > 180.0) h -= 360.0;
  if (h <= -180.0) h += 360.0;
  return h == 0.0 ? 0.0 : h;  // no -0
}

CTraceWriter::~CTraceWriter() { Close(); }

bool CTraceWriter::Open(const std::string& path, int every, std::string& error) {
  CTraceFormat format;
  format.Every = every;
  return Open(path, format, error);
}

bool CTraceWriter::Open(const std::string& path, const CTraceFormat& format, std::string& error) {
  Format = format;
  if (Format.Every < 1) Format.Every = 1;
  if (!path.empty()) {
    errno = 0;
    if (Format.Gzip)
      Compressed = ::gzopen(path.c_str(), "wb1");  // fast: a trace is large, written once
    else
      File = std::fopen(path.c_str(), "wb");
    if (!File && !Compressed) {
      error = path + ": cannot create the trace file: " + std::strerror(errno ? errno : EIO);
      return false;
    }
  }
  std::string header = "tick,robot,time,x,y,z,rot_x,rot_y,rot_z";
  if (Format.WorldColumns) header += ",world_x,world_z,world_heading";
  for (int i = 0; i < kSensorCount; ++i) header += ",d" + std::to_string(i);
  header += ",events\n";
  char* p = Room();
  Commit(std::copy(header.begin(), header.end(), p));
  return true;
}

char* CTraceWriter::Room() {
  if (Buffer.empty()) Buffer.resize(kBufferBytes);
  if (Buffer.size() - Used < kLongestRow) Flush();
  return Buffer.data() + Used;
}

void CTraceWriter::Commit(char* end) {
  char* begin = Buffer.data() + Used;
  if (!File && !Compressed) {
    // No file: only the hash, and the buffer is used again at once.
    for (const char* c = begin; c != end; ++c) {
      Fnv ^= static_cast<unsigned char>(*c);
      Fnv *= 1099511628211ull;
    }
    return;
  }
  Used += static_cast<std::size_t>(end - begin);
}

void CTraceWriter::Flush() {
  if (Used == 0) return;
  errno = 0;
  // Flushed through to the file, so that a full disk is seen at once.
  if (File && (std::fwrite(Buffer.data(), 1, Used, File) != Used || std::fflush(File) != 0)) Fail();
  if (Compressed) {
    gzFile gz = static_cast<gzFile>(Compressed);
    const unsigned size = static_cast<unsigned>(Used);
    if (::gzwrite(gz, Buffer.data(), size) != static_cast<int>(size)) Fail();
  }
  Used = 0;
}

void CTraceWriter::Fail() {
  if (!Failed) ErrorNumber = errno ? errno : EIO;
  Failed = true;
}

char* CTraceWriter::WriteColumn(char* out, std::size_t column, double value) {
  CNumberText& last = Last[column];
  const auto bits = std::bit_cast<std::uint64_t>(value);
  if (last.Length == 0 || last.Bits != bits) {
    last.Length = static_cast<std::uint8_t>(WriteNumber(last.Text, value) - last.Text);
    last.Bits = bits;
  }
  return std::copy(last.Text, last.Text + last.Length, out);
}

void CTraceWriter::Record(const CSimulation& sim) {
  const std::uint64_t tick = sim.Ticks();
  if (tick % static_cast<std::uint64_t>(Format.Every) != 0) return;
  // Simulated seconds in exact decimal: whole milliseconds over 1000.
  const std::uint64_t ms = tick * static_cast<std::uint64_t>(sim.TickMs());
  const auto thousandths = static_cast<unsigned>(ms % 1000);
  for (std::size_t i = 0; i < sim.RobotCount(); ++i) {
    const CRobot& r = sim.Robot(i);
    char* p = Room();
    p = WriteInteger(p, tick);
    *p++ = ',';
    p = WriteInteger(p, i);
    *p++ = ',';
    p = WriteInteger(p, ms / 1000);
    *p++ = '.';
    *p++ = static_cast<char>('0' + thousandths / 100);
    *p++ = static_cast<char>('0' + thousandths / 10 % 10);
    *p++ = static_cast<char>('0' + thousandths % 10);
    const double pose[6] = {r.Body.x, r.Body.y, r.Body.z, r.Body.rotX, r.Body.rotY, r.Body.rotZ};
    std::size_t column = 0;
    for (double v : pose) {
      *p++ = ',';
      p = WriteColumn(p, column++, v);
    }
    if (Format.WorldColumns) {
      const double world[3] = {r.Center.X, r.Center.Z, WrapDegrees(r.Start.Heading + r.Body.rotY)};
      for (double v : world) {
        *p++ = ',';
        p = WriteColumn(p, column++, v);
      }
    }
    for (const SensorRecord& s : r.Sensors) {
      *p++ = ',';
      p = WriteColumn(p, column++, s.distance);
    }
    *p++ = ',';
    p = WriteText(p, kEventTexts[r.Events & 7u]);
    *p++ = '\n';
    Commit(p);
    ++RowCount;
  }
}

bool CTraceWriter::Close() {
  Flush();
  errno = 0;
  if (File && std::fclose(File) != 0) Fail();
  if (Compressed && ::gzclose(static_cast<gzFile>(Compressed)) != Z_OK) Fail();
  File = nullptr;
  Compressed = nullptr;
  return !Failed;
}
