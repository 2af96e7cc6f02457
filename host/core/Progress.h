// Progress of a run on standard error: on a terminal a bar with the count,
// the rate and the time left, redrawn a few times a second; otherwise one
// line every few seconds; nothing when quiet.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

#include "ProgressLine.h"

// The prefix of a run's progress lines off a terminal.
inline constexpr const char* kProgressPrefix = "progress";

class CProgress {
 public:
  // Seconds on a monotonic clock; tests pass a fixed one.
  using ClockFn = std::function<double()>;

  // total is in `unit`s ("ticks" or "generations"). Without a clock the
  // steady clock is used.
  CProgress(std::FILE* out, bool quiet, bool terminal, double total, std::string unit,
            ClockFn clock = {});

  // done units so far and ticks run; draws when it is time to.
  void Update(double done, std::uint64_t ticks);
  // Ends the bar's line.
  void Finish(double done, std::uint64_t ticks);

  // The text of one report (without line end), for tests.
  static std::string Line(double done, double total, const std::string& unit, std::uint64_t ticks,
                          double seconds, bool bar);
  // A duration as "42 s", "3 min 05 s" or "2 h 07 min".
  static std::string Duration(double seconds);

 private:
  void Draw(double done, std::uint64_t ticks);

  CProgressLine Printer;
  double Total;
  std::string Unit;
};
