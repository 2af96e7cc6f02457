// The trace of a run as CSV: one row per robot and tick with the pose after
// the tick (the plug-in's own and, optionally, in the world frame), the eight
// sensor distances the plug-in saw and the tick's events. Thinned to every
// K-th tick; the rows of other ticks are left out even when they hold an
// event (the run's counters keep those). The text can be written compressed
// (gzip). A writer opened without a file keeps a 64-bit FNV-1a hash of every
// byte of the text instead, so that runs can be compared bit for bit without
// writing them out; writing a file costs no hashing. A writer with a file
// turns rows into text on a thread of its own: Record only copies a row's
// numbers into a bounded queue of blocks, so the ticks and the text overlap.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "Simulation.h"

// Room WriteNumber needs at `out`: its longest text is 24 characters, and
// the trace copies a number's text 32 bytes at a time.
inline constexpr std::size_t kNumberChars = 32;

// Shortest text that reads back to the same double (std::to_chars), whole
// numbers below 1e15 as integers, at `out` (room for kNumberChars); returns
// the end of what it wrote.
char* WriteNumber(char* out, double value);
void AppendNumber(std::string& out, double value);

// "bump", "return", "nonfinite", joined by blanks.
std::string EventText(std::uint32_t events);

// A heading in degrees brought into (-180, 180].
double WrapDegrees(double degrees);

struct CTraceFormat {
  int Every = 1;              // every K-th tick
  bool WorldColumns = false;  // world_x, world_z, world_heading after the pose
  bool Gzip = false;          // the file compressed
  // true_d0 ... true_d7 after d0 ... d7: the exact distances, before the
  // sensor model and noise (the same as d0 ... d7 without them).
  bool TrueDistances = false;
};

class CTraceWriter {
 public:
  CTraceWriter();
  ~CTraceWriter();
  CTraceWriter(const CTraceWriter&) = delete;
  CTraceWriter& operator=(const CTraceWriter&) = delete;

  // Writes to `path` (empty: the hash only, no file). False when the file can't be made.
  bool Open(const std::string& path, int every, std::string& error);
  bool Open(const std::string& path, const CTraceFormat& format, std::string& error);
  // Rows of every robot for the tick just run.
  void Record(const CSimulation& sim);
  bool Close();

  // Whether a write has failed (the run should end), and the system's reason
  // (known once Failing() is true). A failure on the writing thread is seen
  // here a few blocks of rows after it happened.
  bool Failing() const { return Failed.load(std::memory_order_acquire); }
  int Error() const { return Failing() ? ErrorNumber : 0; }

  // The hash of the text, for a writer without a file.
  std::uint64_t Hash() const { return Fnv; }
  std::uint64_t Rows() const { return RowCount; }

 private:
  // Room for one more row at the end of the buffer, flushing it if needed.
  char* Room();
  // Takes the text from Room() up to `end` as written.
  void Commit(char* end);
  void Flush();
  void Fail();  // notes the first failure and its reason
  // WriteNumber, with the text of a number the column had last kept: a pose
  // or a distance often stays the same from one row to the next.
  char* WriteColumn(char* out, std::size_t column, double value);

  // One row's numbers, as the loop hands them over.
  struct CRow {
    std::uint64_t Tick;
    std::uint64_t Ms;
    std::uint64_t Robot;
    std::uint32_t Events;
    // pose, world (heading not yet wrapped), distances, true distances
    double Values[6 + 3 + 2 * kSensorCount];
  };
  class CBackground;  // the writing thread and its queue

  // The row's text at Room(), committed (on the writing thread, if any).
  void WriteRow(const CRow& row);

  struct CNumberText {
    std::uint64_t Bits = 0;
    std::uint8_t Length = 0;  // 0: none yet
    char Text[kNumberChars];
  };
  std::array<CNumberText, 6 + 3 + 2 * kSensorCount> Last{};  // pose, world, distances, true

  std::FILE* File = nullptr;
  void* Compressed = nullptr;  // the gzip stream, when compressing
  CTraceFormat Format;
  std::vector<char> Buffer;  // the text not yet written
  std::size_t Used = 0;
  std::uint64_t Fnv = 14695981039346656037ull;
  std::uint64_t RowCount = 0;
  std::atomic<bool> Failed = false;
  int ErrorNumber = 0;  // written before Failed is set
  std::unique_ptr<CBackground> Background;
  CRow* Block = nullptr;  // the block the loop fills, with a writing thread
  std::size_t BlockUsed = 0;
};
