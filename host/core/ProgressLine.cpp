/*
 * Writes timed progress text, redrawn in place on a terminal and as prefixed lines elsewhere. Due
 * comes before Show, and Note clears a drawn bar before printing its own line.
 */
#include "ProgressLine.h"

#include <chrono>

CProgressLine::CProgressLine(std::FILE* out, bool quiet, bool terminal, std::string prefix,
                             double redraw, ClockFn clock)
    : Out(out),
      IsQuiet(quiet),
      IsTerminal(terminal),
      Prefix(std::move(prefix)),
      Redraw(redraw),
      Clock(std::move(clock)) {
  if (!Clock)
    Clock = [] {
      return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
          .count();
    };
  // Last starts at the present, so the first report waits a full interval.
  Start = Last = Clock();
}

bool CProgressLine::Due() {
  if (IsQuiet) return false;
  const double now = Clock();
  // A log gets a line every 5 seconds.
  if (now - Last < (IsTerminal ? Redraw : 5.0)) return false;
  // Only a true answer restarts the interval.
  Last = now;
  return true;
}

void CProgressLine::Show(const std::string& text) {
  if (IsTerminal)
    std::fprintf(Out, "\r%s\033[K", text.c_str());
  else
    std::fprintf(Out, "%s: %s\n", Prefix.c_str(), text.c_str());
  // The terminal text has no newline, so a line-buffered stream would hold it back.
  std::fflush(Out);
  OnLine = IsTerminal;
}

void CProgressLine::Note(const std::string& line) {
  if (OnLine) std::fputs("\r\033[K", Out);
  std::fprintf(Out, "%s\n", line.c_str());
  OnLine = false;
}

void CProgressLine::EndLine() {
  if (IsTerminal) std::fputc('\n', Out);
  OnLine = false;
}
