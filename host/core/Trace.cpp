#include "Trace.h"

#include <zlib.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "EndSignals.h"

namespace {

// Bytes written to the file at a time, and the most one row can take: 20
// digits of tick and of robot, the time, 17 numbers and the events.
constexpr std::size_t kBufferBytes = std::size_t{256} << 10;
constexpr std::size_t kLongestRow = 1024;

// The queue between the loop and the writing thread: kBlocks blocks of
// kBlockWords words (4 MB in all; a row of one robot that moves takes about
// six words), so that memory
// stays the same however long the run, and the loop waits when the writer
// falls behind. Deep enough for the few milliseconds a write to the page
// cache sometimes takes: with a queue of 4,096 rows the loop waited for such
// writes about eight times a run of 1,000,000 ticks, 3 ms each.
constexpr std::size_t kBlockWords = 4096;
constexpr std::uint32_t kBlocks = 128;
static_assert((kBlocks & (kBlocks - 1)) == 0, "the block counters wrap round the ring");
// A thread waiting for the other is woken every kWakeBlocks blocks (and at
// the end), not for each: it then has a few blocks to take at once, and the
// two threads call the system about once for every 32,768 words (some
// 5,000 rows of one robot).
constexpr std::uint32_t kWakeBlocks = 8;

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

// Whether a robot bumped, returned or was refused a move in the tick just run.
bool AnyEvent(const CSimulation& sim) {
  for (std::size_t i = 0; i < sim.RobotCount(); ++i)
    if (sim.Robot(i).Events != 0) return true;
  return false;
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

namespace {

// Waits until ready() holds, sleeping until `count`, the counter whose
// change makes it so, moves.
template <class Ready>
void AwaitCounter(const std::atomic<std::uint32_t>& count, Ready ready) {
  for (std::uint32_t seen = count.load(std::memory_order_acquire); !ready();
       seen = count.load(std::memory_order_acquire))
    count.wait(seen, std::memory_order_acquire);
}

}  // namespace

// The writing thread: takes full blocks in order, turns them into text and
// writes it. Blocks are used round the ring: the loop fills block Filled %
// kBlocks while the thread works on the ones from Written on. The two
// counters are the only thing the threads share besides the blocks: each is
// written by one thread alone and read by the other, which sleeps on it when
// it has caught up, so a run's rows pass without a lock.
class CTraceWriter::CBackground {
 public:
  explicit CBackground(CTraceWriter& writer) : Writer(writer) {
    for (auto& b : Blocks) b = std::make_unique_for_overwrite<std::uint64_t[]>(kBlockWords);
    // Signals go to the loop's thread, which ends the run in order; the
    // writes here are never cut short by one.
    Thread = ThreadWithoutSignals([this] { Work(); });
  }

  std::uint64_t* First() { return Blocks[0].get(); }

  // Queues the block the loop filled (`words` of it) and returns the next
  // one, once the thread is done with it.
  std::uint64_t* Hand(std::size_t words) {
    const std::uint32_t filled = Publish(words);
    AwaitCounter(Written,
                 [&] { return filled - Written.load(std::memory_order_acquire) < kBlocks; });
    return Blocks[filled % kBlocks].get();
  }

  // Queues the last block and waits for everything to be written.
  void Finish(std::size_t words) {
    Publish(words | kLast);
    Thread.join();
  }

 private:
  // Marks a block's size as the last one's.
  static constexpr std::size_t kLast = std::size_t{1} << 63;

  // Hands the loop's block over; returns how many blocks have been.
  std::uint32_t Publish(std::size_t size) {
    const std::uint32_t filled = Filled.load(std::memory_order_relaxed);
    Sizes[filled % kBlocks] = size;
    Filled.store(filled + 1, std::memory_order_release);
    if ((filled + 1) % kWakeBlocks == 0 || (size & kLast)) Filled.notify_one();
    return filled + 1;
  }

  void Work() {
    for (std::uint32_t written = 0;; ++written) {
      AwaitCounter(Filled, [&] { return Filled.load(std::memory_order_acquire) != written; });
      const std::uint64_t* words = Blocks[written % kBlocks].get();
      const std::size_t size = Sizes[written % kBlocks];
      const std::size_t n = size & ~kLast;
      // After a failure the rows are dropped: the loop ends the run soon.
      if (!Writer.Failing())
        for (std::size_t at = 0; at < n; at += RowWords(words + at)) Writer.WriteRow(words + at);
      if (size & kLast) break;
      Written.store(written + 1, std::memory_order_release);
      if ((written + 1) % kWakeBlocks == 0) Written.notify_one();
    }
    Writer.Flush();
  }

  CTraceWriter& Writer;
  std::unique_ptr<std::uint64_t[]> Blocks[kBlocks];
  std::size_t Sizes[kBlocks] = {};  // words in each block, written before Filled moves past it
  // Blocks handed over by the loop, and written by the thread; counted round
  // (kBlocks divides 2^32), each on a cache line of its own.
  alignas(64) std::atomic<std::uint32_t> Filled = 0;
  alignas(64) std::atomic<std::uint32_t> Written = 0;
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
  HasPrevious = false;  // the first row sends every column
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

std::size_t CTraceWriter::RowWords(const std::uint64_t* row) {
  return 3 + static_cast<std::size_t>(std::popcount(row[2] >> kColumnsAt));
}

void CTraceWriter::Record(const CSimulation& sim) {
  const std::uint64_t tick = sim.Ticks();
  if (Format.Every != 1 && tick % static_cast<std::uint64_t>(Format.Every) != 0 && !AnyEvent(sim))
    return;
  const std::uint64_t ms = tick * static_cast<std::uint64_t>(sim.TickMs());
  const std::size_t columns =
      (Format.WorldColumns ? 9 : 6) + kSensorCount * (Format.TrueDistances ? 2 : 1);
  for (std::size_t i = 0; i < sim.RobotCount(); ++i) {
    const CRobot& r = sim.Robot(i);
    double values[kColumns];
    double* v = values;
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
    std::uint64_t local[kRowWords];
    std::uint64_t* row = Block ? Block + BlockUsed : local;
    row[0] = tick;
    row[1] = ms;
    std::uint64_t changed = 0;
    std::size_t words = 3;
    for (std::size_t c = 0; c < columns; ++c) {
      const auto bits = std::bit_cast<std::uint64_t>(values[c]);
      if (HasPrevious && bits == Previous[c]) continue;
      changed |= std::uint64_t{1} << c;
      row[words++] = bits;
      Previous[c] = bits;
    }
    HasPrevious = true;
    row[2] = static_cast<std::uint32_t>(i) | std::uint64_t{r.Events & 7u} << kEventsAt |
             changed << kColumnsAt;
    ++RowCount;
    if (!Block) {
      WriteRow(row);  // no file: hashed at once
    } else if ((BlockUsed += words) > kBlockWords - kRowWords) {
      Block = Background->Hand(BlockUsed);
      BlockUsed = 0;
    }
  }
}

char* CTraceWriter::CopyColumn(char* out, std::size_t column) const {
  const CNumberText& last = Last[column];
  std::memcpy(out, last.Text, 32);  // one copy of a fixed size, as in WriteColumn
  return out + last.Length;
}

void CTraceWriter::WriteRow(const std::uint64_t* row) {
  const std::uint64_t ms = row[1];
  const std::uint64_t changed = row[2] >> kColumnsAt;
  const std::uint64_t* value = row + 3;
  // Simulated seconds in exact decimal: whole milliseconds over 1000.
  const auto thousandths = static_cast<unsigned>(ms % 1000);
  char* p = Room();
  p = WriteInteger(p, row[0]);
  *p++ = ',';
  p = WriteInteger(p, row[2] & 0xffffffffu);
  *p++ = ',';
  p = WriteInteger(p, ms / 1000);
  *p++ = '.';
  *p++ = static_cast<char>('0' + thousandths / 100);
  *p++ = static_cast<char>('0' + thousandths / 10 % 10);
  *p++ = static_cast<char>('0' + thousandths % 10);
  const std::size_t columns =
      (Format.WorldColumns ? 9 : 6) + kSensorCount * (Format.TrueDistances ? 2 : 1);
  for (std::size_t column = 0; column < columns; ++column) {
    *p++ = ',';
    if (!(changed >> column & 1u)) {
      p = CopyColumn(p, column);  // the same number as in the row before
      continue;
    }
    const double number = std::bit_cast<double>(*value++);
    const bool heading = Format.WorldColumns && column == 8;
    p = WriteColumn(p, column, heading ? WrapDegrees(number) : number);
  }
  *p++ = ',';
  p = WriteText(p, kEventTexts[row[2] >> kEventsAt & 7u]);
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
