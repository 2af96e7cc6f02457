// Progress of a run on standard error: on a terminal a bar with the count,
// the rate and the time left, redrawn a few times a second; otherwise one
// line every few seconds; nothing when quiet.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>

class CProgress {
 public:
  // total is in `unit`s ("ticks" or "generations").
  CProgress(std::FILE* out, bool quiet, bool terminal, double total, std::string unit);

  // done units so far and ticks run; draws when it is time to.
  void Update(double done, std::uint64_t ticks);
  // Ends the bar's line.
  void Finish(double done, std::uint64_t ticks);

  // The text of one report (without line end), for tests.
  static std::string Line(double done, double total, const std::string& unit, std::uint64_t ticks,
                          double seconds, bool bar);

 private:
  void Draw(double done, std::uint64_t ticks);

  std::FILE* Out;
  bool Quiet;
  bool Terminal;
  double Total;
  std::string Unit;
  std::chrono::steady_clock::time_point Start;
  std::chrono::steady_clock::time_point Last;
  bool Drawn = false;
};
