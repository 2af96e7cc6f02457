// The trace of a run as CSV: one row per robot and tick with the pose after
// the tick, the eight sensor distances the plug-in saw and the tick's events.
// Thinned to every K-th tick; ticks with events are always written. The
// writer keeps a 64-bit FNV-1a hash of every byte it writes, so runs can be
// compared bit for bit.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "Simulation.h"

// Shortest text that reads back to the same double.
void AppendNumber(std::string& out, double value);

// "bump", "return", "nonfinite", joined by blanks.
std::string EventText(std::uint32_t events);

class CTraceWriter {
 public:
  CTraceWriter() = default;
  ~CTraceWriter();
  CTraceWriter(const CTraceWriter&) = delete;
  CTraceWriter& operator=(const CTraceWriter&) = delete;

  // Writes to `path` (empty: hash only, no file). False when the file can't be made.
  bool Open(const std::string& path, int every, std::string& error);
  // Rows of every robot for the tick just run.
  void Record(const CSimulation& sim);
  bool Close();

  std::uint64_t Hash() const { return Fnv; }
  std::uint64_t Rows() const { return RowCount; }

 private:
  void Put(const std::string& text);
  void Flush();

  std::FILE* File = nullptr;
  int Every = 1;
  std::string Buffer;
  std::string Row;
  std::uint64_t Fnv = 14695981039346656037ull;
  std::uint64_t RowCount = 0;
  bool Failed = false;
};
