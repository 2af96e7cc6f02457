/*
 * Turns trace text back into flat arrays. Load finds each needed column by its header name, then
 * hands every further non-empty line to ReadRow, which parses it, checks its place in the order
 * and appends one pose, plus a tick and a time when robot 0 opens a frame. Those order checks keep
 * the index frame * RobotCount + robot valid. RobotCount stays 0 until the first frame is
 * complete: at the second row of robot 0, or at the end of a one-tick trace.
 */
#include "TraceReader.h"

#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <memory>

#include "RegularFile.h"

namespace {

// The fields replay needs, in the order of CRecordedTrace::Column.
enum EField { kTick, kRobot, kTime, kWorldX, kWorldZ, kWorldHeading, kD0, kEvents = kD0 + 8 };

const char* FieldName(int field) {
  static const char* const names[] = {
      "tick", "robot", "time", "world_x", "world_z", "world_heading", "d0", "d1", "d2",
      "d3",   "d4",    "d5",   "d6",      "d7",      "events"};
  return names[field];
}
constexpr int kFields = kEvents + 1;

// Starts with one empty part, so "a,,b" gives three fields and a trailing comma an empty last one.
// Quotes have no special meaning.
std::vector<std::string> SplitCommas(const std::string& line) {
  std::vector<std::string> parts(1);
  for (char c : line) {
    if (c == ',')
      parts.emplace_back();
    else
      parts.back().push_back(c);
  }
  return parts;
}

// The whole text must be the number: "1.5x" stops early and fails, as does an empty field. "nan"
// and "inf" are read.
bool ReadNumber(const std::string& text, double& value) {
  const char* end = text.data() + text.size();
  const auto r = std::from_chars(text.data(), end, value);
  return r.ec == std::errc() && r.ptr == end;
}

bool ReadWhole(const std::string& text, std::uint64_t& value) {
  const char* end = text.data() + text.size();
  const auto r = std::from_chars(text.data(), end, value);
  return r.ec == std::errc() && r.ptr == end;
}

// An empty field means no events; an unknown word refuses the row.
bool ReadEvents(const std::string& text, std::uint32_t& events) {
  events = 0;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t space = std::min(text.find(' ', at), text.size());
    const std::string word = text.substr(at, space - at);
    if (word == "bump")
      events |= kEventBump;
    else if (word == "return")
      events |= kEventReturn;
    else if (word == "nonfinite")
      events |= kEventNonFinite;
    else if (!word.empty())
      return false;
    // Without a further blank, space is the text's size, so this steps past the end and stops the
    // loop.
    at = space + 1;
  }
  return true;
}

struct CGzClose {
  void operator()(gzFile f) const { ::gzclose(f); }
};

// One line without its end; false at the end of the file.
bool NextLine(gzFile file, std::string& line) {
  line.clear();
  char buffer[4096];
  // gzgets returns at most 4095 characters here, so a longer line is joined from several pieces.
  while (::gzgets(file, buffer, sizeof buffer) != nullptr) {
    line += buffer;
    if (!line.empty() && line.back() == '\n') {
      line.pop_back();
      if (!line.empty() && line.back() == '\r') line.pop_back();
      return true;
    }
  }
  // A last line without a newline still counts. A read error also ends up here, which is why Load
  // asks gzerror afterwards.
  return !line.empty();
}

}  // namespace

bool CRecordedTrace::Load(const std::string& path, std::string& error) {
  *this = CRecordedTrace();
  // Only a regular file: a FIFO or a device would be read for ever.
  CReadProblem problem;
  const int fd = OpenRegularFile(path, problem);
  if (fd < 0) {
    error = path + ": cannot read the trace: " + problem.What;
    return false;
  }
  errno = 0;
  // Reads a compressed trace and a plain one alike.
  std::unique_ptr<gzFile_s, CGzClose> file(::gzdopen(fd, "rb"));
  // gzdopen takes over the descriptor only when it succeeds; after that, closing the stream closes
  // both.
  if (!file) {
    ::close(fd);
    error = path + ": cannot read the trace: " + std::strerror(errno ? errno : EIO);
    return false;
  }
  std::string line;
  if (!NextLine(file.get(), line)) {
    error = path + ": the trace is empty (no header line)";
    return false;
  }
  const std::vector<std::string> header = SplitCommas(line);
  for (int f = 0; f < kFields; ++f) {
    const auto it = std::find(header.begin(), header.end(), FieldName(f));
    if (it == header.end()) {
      error =
          path + ": the trace has no " + FieldName(f) + " column" +
          (f >= kWorldX && f <= kWorldHeading ? " (written before traces had world poses)" : "");
      return false;
    }
    // Pushed in EField order, so Column[kTick] is the tick's position; extra columns are ignored.
    Column.push_back(static_cast<int>(it - header.begin()));
  }
  for (std::size_t number = 2; NextLine(file.get(), line); ++number) {
    if (line.empty()) continue;
    if (!ReadRow(line, error)) {
      error = path + ":" + std::to_string(number) + ": " + error;
      return false;
    }
  }
  int gzError = Z_OK;
  const char* gzText = ::gzerror(file.get(), &gzError);
  if (gzError != Z_OK && gzError != Z_STREAM_END) {
    error = path + ": cannot read the trace: " + gzText;
    return false;
  }
  if (Ticks.size() == 1) RobotCount = Poses.size();
  // Earlier frames were checked when the next one began, so only the last can be short: 3 robots
  // over 10 ticks need 30 poses.
  if (!Ticks.empty() && Poses.size() != Ticks.size() * RobotCount) {
    error = path + ": the last tick's rows are incomplete";
    return false;
  }
  return true;
}

bool CRecordedTrace::ReadRow(const std::string& line, std::string& error) {
  const std::vector<std::string> f = SplitCommas(line);
  auto field = [&](int k) -> const std::string& { return f[static_cast<std::size_t>(Column[k])]; };
  // Must come before any use of field(), which indexes the row unchecked.
  for (int c : Column)
    if (static_cast<std::size_t>(c) >= f.size()) {
      error = "a row with " + std::to_string(f.size()) + " fields, fewer than the header's";
      return false;
    }
  std::uint64_t tick = 0, robot = 0;
  CRecordedRobot r;
  double time = 0.0;
  bool ok = ReadWhole(field(kTick), tick) && ReadWhole(field(kRobot), robot) &&
            ReadNumber(field(kTime), time) && ReadNumber(field(kWorldX), r.Center.X) &&
            ReadNumber(field(kWorldZ), r.Center.Z) && ReadNumber(field(kWorldHeading), r.Heading) &&
            ReadEvents(field(kEvents), r.Events);
  for (int s = 0; s < kSensorCount && ok; ++s) ok = ReadNumber(field(kD0 + s), r.Distance[s]);
  if (!ok) {
    error = "not a trace row: \"" + line.substr(0, 80) + "\"";
    return false;
  }
  // Rows come tick by tick, robots 0, 1, ... within a tick; the first
  // tick tells how many robots there are.
  const std::size_t ofThisTick =
      Ticks.size() <= 1 ? Poses.size() : Poses.size() - (Ticks.size() - 1) * RobotCount;
  bool inOrder = true;
  if (robot == 0) {
    // A second frame is starting, so the poses so far are the first frame's; the next test needs
    // this count.
    if (Ticks.size() == 1) RobotCount = Poses.size();
    inOrder = Ticks.empty() || (tick > Ticks.back() && Poses.size() == Ticks.size() * RobotCount);
    if (inOrder) Ticks.push_back(tick), Times.push_back(time);
  } else {
    // With 2 robots, 3 ticks and 5 poses, ofThisTick is 5 - 2 * 2 = 1, so only robot 1 may follow.
    inOrder = !Ticks.empty() && tick == Ticks.back() && robot == ofThisTick &&
              (Ticks.size() == 1 || robot < RobotCount);
  }
  if (!inOrder) {
    error =
        "robot " + std::to_string(robot) + " at tick " + std::to_string(tick) + " is out of order";
    return false;
  }
  Poses.push_back(r);
  return true;
}

// Relies on ticks strictly rising, which ReadRow enforces. For ticks 0, 10, 20, tick 15 finds 20
// and steps back to frame 1. An empty trace also gives 0.
std::size_t CRecordedTrace::FrameOf(std::uint64_t tick) const {
  const auto it = std::upper_bound(Ticks.begin(), Ticks.end(), tick);
  return it == Ticks.begin() ? 0 : static_cast<std::size_t>(it - Ticks.begin()) - 1;
}
