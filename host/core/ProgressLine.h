// The one printer of progress on standard error, for a run and for a batch:
// on a terminal one line redrawn in place, at most every `redraw` seconds;
// otherwise "PREFIX: TEXT" lines, one every 5 seconds; nothing when quiet.
#pragma once

#include <cstdio>
#include <functional>
#include <string>

class CProgressLine {
 public:
  // Seconds on a monotonic clock; tests pass a fixed one.
  using ClockFn = std::function<double()>;

  // Without a clock the steady clock is used.
  CProgressLine(std::FILE* out, bool quiet, bool terminal, std::string prefix, double redraw,
                ClockFn clock = {});

  bool Quiet() const { return IsQuiet; }
  bool Terminal() const { return IsTerminal; }
  // Seconds since the start.
  double Seconds() const { return Clock() - Start; }
  // Whether a line is due now (not when quiet); when it is, the wait for
  // the next one starts.
  bool Due();
  // Draws text: redrawn in place on a terminal, else a line of its own.
  void Show(const std::string& text);
  // A line of its own above a redrawn one, which it clears.
  void Note(const std::string& line);
  // Ends a terminal's redrawn line.
  void EndLine();

 private:
  std::FILE* Out;
  bool IsQuiet, IsTerminal;
  std::string Prefix;
  double Redraw;
  ClockFn Clock;
  double Start = 0.0, Last = 0.0;
  bool OnLine = false;  // a redrawn line is showing
};
