// The trace of a run as CSV: one row per robot and tick with the pose after
// the tick (the plug-in's own and, optionally, in the world frame), the eight
// sensor distances the plug-in saw and the tick's events. Thinned to every
// K-th tick; the rows of other ticks are left out even when they hold an
// event (the run's counters keep those). The writer keeps a 64-bit FNV-1a
// hash of every byte of text it writes, so runs can be compared bit for bit,
// and can write the text compressed (gzip).
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "Simulation.h"

// Shortest text that reads back to the same double.
void AppendNumber(std::string& out, double value);

// "bump", "return", "nonfinite", joined by blanks.
std::string EventText(std::uint32_t events);

// A heading in degrees brought into (-180, 180].
double WrapDegrees(double degrees);

struct CTraceFormat {
  int Every = 1;              // every K-th tick
  bool WorldColumns = false;  // world_x, world_z, world_heading after the pose
  bool Gzip = false;          // the file compressed
};

class CTraceWriter {
 public:
  CTraceWriter() = default;
  ~CTraceWriter();
  CTraceWriter(const CTraceWriter&) = delete;
  CTraceWriter& operator=(const CTraceWriter&) = delete;

  // Writes to `path` (empty: hash only, no file). False when the file can't be made.
  bool Open(const std::string& path, int every, std::string& error);
  bool Open(const std::string& path, const CTraceFormat& format, std::string& error);
  // Rows of every robot for the tick just run.
  void Record(const CSimulation& sim);
  bool Close();

  // Whether a write has failed (the run should end), and the system's reason.
  bool Failing() const { return Failed; }
  int Error() const { return ErrorNumber; }

  std::uint64_t Hash() const { return Fnv; }
  std::uint64_t Rows() const { return RowCount; }

 private:
  void Put(const std::string& text);
  void Flush();
  void Fail();  // notes the first failure and its reason

  std::FILE* File = nullptr;
  void* Compressed = nullptr;  // the gzip stream, when compressing
  CTraceFormat Format;
  std::string Buffer;
  std::string Row;
  std::uint64_t Fnv = 14695981039346656037ull;
  std::uint64_t RowCount = 0;
  bool Failed = false;
  int ErrorNumber = 0;
};
