#include "Trace.h"

#include <zlib.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>

void AppendNumber(std::string& out, double value) {
  char buffer[32];
  // Whole numbers as integers (1000000, not 1e+06), others in their shortest form.
  if (value == std::trunc(value) && std::fabs(value) < 1.0e15 &&
      !(value == 0.0 && std::signbit(value))) {
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, static_cast<long long>(value));
    out.append(buffer, result.ptr);
    return;
  }
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  out.append(buffer, result.ptr);
}

std::string EventText(std::uint32_t events) {
  std::string s;
  auto add = [&s](const char* word) { s += (s.empty() ? "" : " ") + std::string(word); };
  if (events & kEventBump) add("bump");
  if (events & kEventReturn) add("return");
  if (events & kEventNonFinite) add("nonfinite");
  return s;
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
  Put(header);
  return true;
}

void CTraceWriter::Put(const std::string& text) {
  for (unsigned char c : text) {
    Fnv ^= c;
    Fnv *= 1099511628211ull;
  }
  if (!File && !Compressed) return;
  Buffer += text;
  if (Buffer.size() >= (1u << 20)) Flush();
}

void CTraceWriter::Flush() {
  if (Buffer.empty()) return;
  errno = 0;
  // Flushed through to the file, so that a full disk is seen at once.
  if (File && (std::fwrite(Buffer.data(), 1, Buffer.size(), File) != Buffer.size() ||
               std::fflush(File) != 0))
    Fail();
  if (Compressed) {
    gzFile gz = static_cast<gzFile>(Compressed);
    const unsigned size = static_cast<unsigned>(Buffer.size());
    if (::gzwrite(gz, Buffer.data(), size) != static_cast<int>(size)) Fail();
  }
  Buffer.clear();
}

void CTraceWriter::Fail() {
  if (!Failed) ErrorNumber = errno ? errno : EIO;
  Failed = true;
}

void CTraceWriter::Record(const CSimulation& sim) {
  const std::uint64_t tick = sim.Ticks();
  if (tick % static_cast<std::uint64_t>(Format.Every) != 0) return;
  for (std::size_t i = 0; i < sim.RobotCount(); ++i) {
    const CRobot& r = sim.Robot(i);
    Row.clear();
    Row += std::to_string(tick);
    Row += ',';
    Row += std::to_string(i);
    Row += ',';
    // Simulated seconds in exact decimal: whole milliseconds over 1000.
    const std::uint64_t ms = tick * static_cast<std::uint64_t>(sim.TickMs());
    const std::string frac = std::to_string(1000 + ms % 1000);
    Row += std::to_string(ms / 1000) + "." + frac.substr(1);
    const double pose[6] = {r.Body.x, r.Body.y, r.Body.z, r.Body.rotX, r.Body.rotY, r.Body.rotZ};
    for (double v : pose) {
      Row += ',';
      AppendNumber(Row, v);
    }
    if (Format.WorldColumns) {
      const double world[3] = {r.Center.X, r.Center.Z, WrapDegrees(r.Start.Heading + r.Body.rotY)};
      for (double v : world) {
        Row += ',';
        AppendNumber(Row, v);
      }
    }
    for (const SensorRecord& s : r.Sensors) {
      Row += ',';
      AppendNumber(Row, s.distance);
    }
    Row += ',';
    Row += EventText(r.Events);
    Row += '\n';
    Put(Row);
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
