#include "Trace.h"

#include <zlib.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include "EndSignals.h"

namespace {

// Bytes written to the file at a time, and the most one row can take: 20
// digits of tick and of robot, the time, 17 numbers and the events.
constexpr std::size_t kBufferBytes = std::size_t{256} << 10;
constexpr std::size_t kLongestRow = 1024;

// The queue between the loop and the writing thread: kBlocks blocks of
// kBlockRows rows (about 170 bytes each), so that memory stays the same
// however long the run, and the loop waits when the writer falls behind.
constexpr std::size_t kBlockRows = 1024;
constexpr std::size_t kBlocks = 4;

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
  return std::to_chars(out, out + kNumberChars, value).ptr;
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

// The writing thread: takes full blocks in order, turns them into text and
// writes it. Blocks are used round the ring: the loop fills block Filled %
// kBlocks while the thread works on the ones from Written on.
class CTraceWriter::CBackground {
 public:
  explicit CBackground(CTraceWriter& writer) : Writer(writer) {
    for (auto& b : Blocks) b = std::make_unique<CRow[]>(kBlockRows);
    // Signals go to the loop's thread, which ends the run in order; the
    // writes here are never cut short by one.
    Thread = ThreadWithoutSignals([this] { Work(); });
  }

  CRow* First() { return Blocks[0].get(); }

  // Queues the block the loop filled (`rows` of it) and returns the next one,
  // once the thread is done with it.
  CRow* Hand(std::size_t rows) {
    std::unique_lock lock(Mutex);
    Sizes[Filled % kBlocks] = rows;
    ++Filled;
    Queued.notify_one();
    Freed.wait(lock, [this] { return Filled - Written < kBlocks; });
    return Blocks[Filled % kBlocks].get();
  }

  // Queues the last block and waits for everything to be written.
  void Finish(std::size_t rows) {
    {
      std::lock_guard lock(Mutex);
      Sizes[Filled % kBlocks] = rows;
      ++Filled;
      Done = true;
    }
    Queued.notify_one();
    Thread.join();
  }

 private:
  void Work() {
    std::unique_lock lock(Mutex);
    for (;;) {
      Queued.wait(lock, [this] { return Written < Filled || Done; });
      if (Written == Filled) break;
      const CRow* rows = Blocks[Written % kBlocks].get();
      const std::size_t n = Sizes[Written % kBlocks];
      lock.unlock();
      // After a failure the rows are dropped: the loop ends the run soon.
      if (!Writer.Failing())
        for (std::size_t i = 0; i < n; ++i) Writer.WriteRow(rows[i]);
      lock.lock();
      ++Written;
      Freed.notify_one();
    }
    lock.unlock();
    Writer.Flush();
  }

  CTraceWriter& Writer;
  std::unique_ptr<CRow[]> Blocks[kBlocks];
  std::size_t Sizes[kBlocks] = {};
  std::mutex Mutex;
  std::condition_variable Queued, Freed;
  std::uint64_t Filled = 0, Written = 0;  // blocks handed over, and written
  bool Done = false;
  std::thread Thread;
};

CTraceWriter::CTraceWriter() = default;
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
  if (Format.TrueDistances)
    for (int i = 0; i < kSensorCount; ++i) header += ",true_d" + std::to_string(i);
  header += ",events\n";
  char* p = Room();
  Commit(std::copy(header.begin(), header.end(), p));
  if (File || Compressed) {
    Background = std::make_unique<CBackground>(*this);
    Block = Background->First();
    BlockUsed = 0;
  }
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
  if (Failing()) return;
  ErrorNumber = errno ? errno : EIO;
  Failed.store(true, std::memory_order_release);
}

[[gnu::always_inline]] inline char* CTraceWriter::WriteColumn(char* out, std::size_t column,
                                                              double value) {
  CNumberText& last = Last[column];
  const auto bits = std::bit_cast<std::uint64_t>(value);
  if (last.Length == 0 || last.Bits != bits) {
    // The world position and heading are often the pose's own numbers (x,
    // z, rot_y), whose text this row has just kept.
    static constexpr std::size_t kPoseOf[3] = {0, 2, 4};
    const CNumberText* same =
        Format.WorldColumns && column >= 6 && column < 9 ? &Last[kPoseOf[column - 6]] : nullptr;
    if (same && same->Length != 0 && same->Bits == bits) {
      std::memcpy(last.Text, same->Text, kNumberChars);
      last.Length = same->Length;
    } else {
      last.Length = static_cast<std::uint8_t>(WriteNumber(last.Text, value) - last.Text);
    }
    last.Bits = bits;
  }
  // One copy of a fixed size: the row's buffer has room past its end.
  std::memcpy(out, last.Text, 32);
  return out + last.Length;
}

void CTraceWriter::Record(const CSimulation& sim) {
  const std::uint64_t tick = sim.Ticks();
  if (Format.Every != 1 && tick % static_cast<std::uint64_t>(Format.Every) != 0) return;
  const std::uint64_t ms = tick * static_cast<std::uint64_t>(sim.TickMs());
  for (std::size_t i = 0; i < sim.RobotCount(); ++i) {
    const CRobot& r = sim.Robot(i);
    CRow local;
    CRow& row = Block ? Block[BlockUsed] : local;
    row.Tick = tick;
    row.Ms = ms;
    row.Robot = i;
    row.Events = r.Events;
    double* v = row.Values;
    *v++ = r.Body.x;
    *v++ = r.Body.y;
    *v++ = r.Body.z;
    *v++ = r.Body.rotX;
    *v++ = r.Body.rotY;
    *v++ = r.Body.rotZ;
    if (Format.WorldColumns) {
      *v++ = r.Center.X;
      *v++ = r.Center.Z;
      *v++ = r.Start.Heading + r.Body.rotY;
    }
    for (const SensorRecord& s : r.Sensors) *v++ = s.distance;
    if (Format.TrueDistances) {
      if (const CSensorReality* reality = sim.Reality())
        for (double d : reality->TrueDistances(i)) *v++ = d;
      else
        for (const SensorRecord& s : r.Sensors) *v++ = s.distance;
    }
    ++RowCount;
    if (!Block)
      WriteRow(row);  // no file: hashed at once
    else if (++BlockUsed == kBlockRows) {
      Block = Background->Hand(BlockUsed);
      BlockUsed = 0;
    }
  }
}

void CTraceWriter::WriteRow(const CRow& row) {
  // Simulated seconds in exact decimal: whole milliseconds over 1000.
  const auto thousandths = static_cast<unsigned>(row.Ms % 1000);
  char* p = Room();
  p = WriteInteger(p, row.Tick);
  *p++ = ',';
  p = WriteInteger(p, row.Robot);
  *p++ = ',';
  p = WriteInteger(p, row.Ms / 1000);
  *p++ = '.';
  *p++ = static_cast<char>('0' + thousandths / 100);
  *p++ = static_cast<char>('0' + thousandths / 10 % 10);
  *p++ = static_cast<char>('0' + thousandths % 10);
  const std::size_t columns =
      (Format.WorldColumns ? 9 : 6) + kSensorCount * (Format.TrueDistances ? 2 : 1);
  for (std::size_t column = 0; column < columns; ++column) {
    *p++ = ',';
    const bool heading = Format.WorldColumns && column == 8;
    p = WriteColumn(p, column, heading ? WrapDegrees(row.Values[column]) : row.Values[column]);
  }
  *p++ = ',';
  p = WriteText(p, kEventTexts[row.Events & 7u]);
  *p++ = '\n';
  Commit(p);
}

bool CTraceWriter::Close() {
  if (Background) {
    Background->Finish(BlockUsed);  // every row written, the text flushed
    Background.reset();
    Block = nullptr;
    BlockUsed = 0;
  }
  Flush();
  errno = 0;
  if (File && std::fclose(File) != 0) Fail();
  if (Compressed && ::gzclose(static_cast<gzFile>(Compressed)) != Z_OK) Fail();
  const bool written = File || Compressed;
  File = nullptr;
  Compressed = nullptr;
  // A file's text buffer goes back: what follows a run (its pictures) needs
  // the room more. The hash-only writer keeps using its buffer.
  if (written) std::vector<char>().swap(Buffer);
  return !Failed;
}
