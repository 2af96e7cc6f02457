/*
 * Writes progress reports from the running totals a caller passes in. Update drops calls that come
 * too soon and otherwise lets Draw build the text with Line and write it; Finish closes the bar.
 * Elapsed time counts from construction, so the rate and the time left are averages over the whole
 * run, not over the last interval.
 */
#include "Progress.h"

#include <chrono>
#include <cmath>

CProgress::CProgress(std::FILE* out, bool quiet, bool terminal, double total, std::string unit,
                     ClockFn clock)
    : Out(out),
      Quiet(quiet),
      Terminal(terminal),
      Total(total),
      Unit(std::move(unit)),
      Clock(std::move(clock)) {
  if (!Clock)
    Clock = [] {
      return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
          .count();
    };
  // Last starts at the same moment, so the first report waits a full interval.
  Start = Last = Clock();
}

std::string CProgress::Duration(double seconds) {
  char b[48];
  // Clamped before rounding, since llround has no defined result for values out of range. Rounding
  // comes before the choice of form: 59.6 gives "1 min 00 s", not "60 s".
  const long long s = std::llround(std::fmax(0.0, std::fmin(seconds, 3.6e9)));
  if (s < 60)
    std::snprintf(b, sizeof b, "%lld s", s);
  else if (s < 3600)
    std::snprintf(b, sizeof b, "%lld min %02lld s", s / 60, s % 60);
  else
    std::snprintf(b, sizeof b, "%lld h %02lld min", s / 3600, s / 60 % 60);
  return b;
}

namespace {

std::string Rate(double perSecond) {
  char b[32];
  if (perSecond >= 1.0e6)
    std::snprintf(b, sizeof b, "%.2fM", perSecond / 1.0e6);
  else if (perSecond >= 1.0e3)
    std::snprintf(b, sizeof b, "%.1fk", perSecond / 1.0e3);
  else
    std::snprintf(b, sizeof b, "%.0f", perSecond);
  return b;
}

}  // namespace

std::string CProgress::Line(double done, double total, const std::string& unit, std::uint64_t ticks,
                            double seconds, bool bar) {
  // A total of zero counts as complete; done beyond total stops at 100%, though the count printed
  // still shows it.
  const double fraction = total > 0.0 ? std::fmin(1.0, done / total) : 1.0;
  std::string s;
  if (bar) {
    const int width = 30, filled = static_cast<int>(fraction * width);
    s = "[" + std::string(filled, '#') + std::string(width - filled, '.') + "] ";
  }
  char b[160];
  const double rate = seconds > 0.0 ? static_cast<double>(ticks) / seconds : 0.0;
  std::snprintf(b, sizeof b, "%3.0f%% %.0f/%.0f %s, %s ticks/s", fraction * 100.0, done, total,
                unit.c_str(), Rate(rate).c_str());
  s += b;
  if (fraction > 0.0 && fraction < 1.0) {
    // Assumes the rest goes at the average pace so far: 30 s at 25% gives 30 * 0.75 / 0.25 = 90,
    // "1 min 30 s left".
    s += ", " + Duration(seconds * (1.0 - fraction) / fraction) + " left";
  }
  return s;
}

void CProgress::Draw(double done, std::uint64_t ticks) {
  const double seconds = Clock() - Start;
  const std::string line = Line(done, Total, Unit, ticks, seconds, Terminal);
  // The carriage return goes back to the start of the line, and the escape erases what a longer
  // earlier text left behind.
  if (Terminal)
    std::fprintf(Out, "\r%s\033[K", line.c_str());
  else
    std::fprintf(Out, "progress: %s\n", line.c_str());
  std::fflush(Out);
  Drawn = true;
}

void CProgress::Update(double done, std::uint64_t ticks) {
  if (Quiet) return;
  const double now = Clock();
  // A bar is redrawn a few times a second; a log gets a line every 5 seconds.
  const double every = Terminal ? 0.15 : 5.0;
  if (now - Last < every) return;
  Last = now;
  Draw(done, ticks);
}

void CProgress::Finish(double done, std::uint64_t ticks) {
  if (Quiet) return;
  if (Terminal) {
    // Drawn whatever the interval, so the bar ends on the final count.
    Draw(done, ticks);
    std::fputc('\n', Out);
  }
}
