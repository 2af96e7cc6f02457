// The trace of a run as CSV: one row per robot and tick with the pose after
// the tick (the plug-in's own and, optionally, in the world frame), the eight
// sensor distances the plug-in saw and the tick's events. Thinned to every
// K-th tick and every tick on which a robot bumped, returned or was refused
// a move (all robots' rows of it), so that a thinned trace still holds each
// trial's end. The text can be written compressed
// (gzip). A writer opened without a file keeps a 64-bit FNV-1a hash of every
// byte of the text instead, so that runs can be compared bit for bit without
// writing them out; writing a file costs no hashing. A writer with a file
// turns rows into text on a thread of its own: Record only copies the
// numbers of a row that changed since the row before into a bounded queue of
// blocks, so the ticks and the text overlap.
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
  int Every = 1;              // every K-th tick, and every tick with an event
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

  // A row as the loop hands it over, in words: the tick, the time in
  // milliseconds, the robot with the events and which columns differ from
  // the row before (kColumnsAt on), then the bits of each such column's
  // number (pose, world with the heading not yet wrapped, distances). A
  // column that is the same is not sent: its text is the one the column kept.
  // pose, world, distances, true distances
  static constexpr std::size_t kColumns = 6 + 3 + 2 * kSensorCount;
  static constexpr std::size_t kRowWords = 3 + kColumns;  // the most a row takes
  static constexpr int kEventsAt = 32, kColumnsAt = 35;
  static_assert(kColumnsAt + kColumns <= 64, "the changed columns fit in the row's third word");
  static std::size_t RowWords(const std::uint64_t* row);
  class CBackground;  // the writing thread and its queue

  // The row's text at Room(), committed (on the writing thread, if any).
  void WriteRow(const std::uint64_t* row);
  // The text a column kept, at `out`.
  char* CopyColumn(char* out, std::size_t column) const;

  struct CNumberText {
    std::uint64_t Bits = 0;
    std::uint8_t Length = 0;  // 0: none yet
    char Text[kNumberChars];
  };
  // The fields fall into three groups, each on cache lines of its own: what
  // both threads read, what the loop's thread writes on every row and what
  // the writing thread does, so that neither waits for a line the other
  // keeps writing. Set at Open, read by both threads:
  alignas(64) CTraceFormat Format;
  std::unique_ptr<CBackground> Background;
  std::atomic<bool> Failed = false;  // set once, by the thread that writes
  int ErrorNumber = 0;               // written before Failed is set

  // The loop's:
  alignas(64) std::uint64_t RowCount = 0;
  std::uint64_t* Block = nullptr;  // the block the loop fills, with a writing thread
  std::size_t BlockUsed = 0;       // words
  bool HasPrevious = false;
  std::array<std::uint64_t, kColumns> Previous{};  // the bits of the row before

  // The text's, on the writing thread when there is one:
  alignas(64) std::array<CNumberText, kColumns> Last{};  // pose, world, distances, true
  std::FILE* File = nullptr;
  void* Compressed = nullptr;  // the gzip stream, when compressing
  std::vector<char> Buffer;    // the text not yet written
  std::size_t Used = 0;
  std::uint64_t Fnv = 14695981039346656037ull;
};
