/*
 * Builds the text of a run's progress reports and leaves their timing and output to Printer.
 * Update formats only when a report is due, so it can be called often; Finish skips that test so
 * that the bar ends on the final figures.
 */
#include "Progress.h"

#include <cmath>

CProgress::CProgress(std::FILE* out, bool quiet, bool terminal, double total, std::string unit,
                     ClockFn clock)
    // A bar is redrawn a few times a second.
    : Printer(out, quiet, terminal, kProgressPrefix, 0.15, std::move(clock)),
      Total(total),
      Unit(std::move(unit)) {}

std::string CProgress::Duration(double seconds) {
  char b[48];
  // Clamped before rounding, since llround has no defined result for a value out of range.
  // Rounding comes before the choice of unit: 59.6 becomes 60 and reads "1 min 00 s".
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
  // A total of zero counts as complete, which avoids dividing by it.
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
  // Assumes the pace so far holds: 30 s spent at 25% gives 30 * 0.75 / 0.25 = 90 s left. At 0
  // there is no pace to divide by.
  if (fraction > 0.0 && fraction < 1.0) {
    s += ", " + Duration(seconds * (1.0 - fraction) / fraction) + " left";
  }
  return s;
}

void CProgress::Draw(double done, std::uint64_t ticks) {
  Printer.Show(Line(done, Total, Unit, ticks, Printer.Seconds(), Printer.Terminal()));
}

void CProgress::Update(double done, std::uint64_t ticks) {
  if (Printer.Due()) Draw(done, ticks);
}

void CProgress::Finish(double done, std::uint64_t ticks) {
  if (Printer.Quiet() || !Printer.Terminal()) return;
  Draw(done, ticks);
  Printer.EndLine();
}
