/*
 * Writes each step of a drive as a CSV row and gathers its positions for the picture. Open must
 * succeed before the first AfterTick, which takes the finished row and the new pose from the
 * observed CDriveStep. The first write problem is kept as text, and AfterTick turns it into a
 * failed run.
 */
#include "DriveTrace.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>

// Record writes its fields by position, so these 41 names must keep its order.
const char* const kDriveTraceHeader =
    "step,time,p0,p1,p2,p3,p4,p5,p6,p7,a0,a1,a2,a3,a4,a5,a6,a7,"
    "d0,d1,d2,d3,d4,d5,d6,d7,l0,l1,l2,l3,l4,l5,l6,l7,x,z,heading,left,right,step_ms,events";

namespace {

constexpr double kPathStep = 0.02;

// to_chars gives the shortest text that reads back as the same double, whatever the locale; 32
// characters hold any double.
void Number(std::string& line, double v) {
  char b[32];
  const auto end = std::to_chars(b, b + sizeof b, v).ptr;
  line.append(b, end);
  line += ',';
}

void Whole(std::string& line, long long v) {
  char b[24];
  const auto end = std::to_chars(b, b + sizeof b, v).ptr;
  line.append(b, end);
  line += ',';
}

// Words are parted by spaces to stay within one CSV field: 3 gives "return late", 0 an empty last
// field.
std::string Events(std::uint32_t events) {
  std::string text;
  const auto add = [&text](const char* word) {
    text += (text.empty() ? "" : " ") + std::string(word);
  };
  if (events & kDriveReturn) add("return");
  if (events & kDriveLate) add("late");
  if (events & kDriveCut) add("cut");
  return text;
}

}  // namespace

CDriveTrace::~CDriveTrace() {
  if (File) std::fclose(File);
}

bool CDriveTrace::Open(const std::string& path, std::string& error) {
  FilePath = path;
  File = std::fopen(path.c_str(), "w");
  if (!File || std::fprintf(File, "%s\n", kDriveTraceHeader) < 0) {
    error = path + ": cannot write the trace: " + std::strerror(errno);
    return false;
  }
  // The odometry starts at the origin, so the path does too.
  Runs.front().push_back({0.0, 0.0});
  return true;
}

void CDriveTrace::Record(const CDriveRow& row) {
  std::string line;
  line.reserve(512);
  Whole(line, static_cast<long long>(row.Step));
  // Rounded to the microsecond, which keeps clock noise out of the text: 1.23456789 becomes
  // 1.234568.
  Number(line, std::round(row.Time * 1e6) / 1e6);
  for (const std::int32_t v : row.Proximity) Whole(line, v);
  for (const std::int32_t v : row.Ambient) Whole(line, v);
  for (const double v : row.Distance) Number(line, v);
  for (const double v : row.Light) Number(line, v);
  Number(line, row.Pose.x);
  Number(line, row.Pose.z);
  Number(line, row.Pose.rotY);
  Whole(line, row.Left);
  Whole(line, row.Right);
  Number(line, std::round(row.Ms * 1000.0) / 1000.0);
  line += Events(row.Events);
  line += '\n';
  // On the disk as the step ends: a drive that ends with its process keeps
  // every step it made.
  const bool written = std::fwrite(line.data(), 1, line.size(), File) == line.size();
  if ((!written || std::fflush(File) != 0) && ProblemText.empty())
    ProblemText = FilePath + ": cannot write the trace: " + std::strerror(errno);
}

bool CDriveTrace::AfterTick(const CSimulation&, CRunStatus& status) {
  const CDriveRow& row = Step.Last();
  Record(row);
  // The path in the start's frame: the pose the step ended with.
  const BodyRecord& pose = Step.Pose();
  // The step has already reset its estimate by now, so the new run begins at the origin.
  if (row.Events & kDriveReturn) Runs.push_back({});
  std::vector<CVec2>& run = Runs.back();
  const CVec2 here{pose.x, pose.z};
  // Measured from the last point kept, not the last step, so slow movement adds up: steps of 0.008
  // in a line keep every third, at 0.024.
  if (run.empty() || std::hypot(here.X - run.back().X, here.Z - run.back().Z) >= kPathStep)
    run.push_back(here);
  if (!ProblemText.empty()) {
    status = CRunStatus::Failure(ERunEnd::WriteFailed, ProblemText);
    return false;
  }
  return true;
}

void CDriveTrace::RunEnded(const CSimulation&, const CRunStatus&) {
  if (!File) return;
  if (std::fclose(File) != 0 && ProblemText.empty())
    ProblemText = FilePath + ": cannot write the trace: " + std::strerror(errno);
  // Cleared even when closing failed, since the stream is gone either way and the destructor must
  // not close it again.
  File = nullptr;
}
