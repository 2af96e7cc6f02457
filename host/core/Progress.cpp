#include "Progress.h"

#include <cmath>

CProgress::CProgress(std::FILE* out, bool quiet, bool terminal, double total, std::string unit)
    : Out(out), Quiet(quiet), Terminal(terminal), Total(total), Unit(std::move(unit)) {
  Start = Last = std::chrono::steady_clock::now();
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
    std::snprintf(b, sizeof b, ", %.0f s left", seconds * (1.0 - fraction) / fraction);
    s += b;
  }
  return s;
}

void CProgress::Draw(double done, std::uint64_t ticks) {
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
  const std::string line = Line(done, Total, Unit, ticks, seconds, Terminal);
  if (Terminal)
    std::fprintf(Out, "\r%s\033[K", line.c_str());
  else
    std::fprintf(Out, "progress: %s\n", line.c_str());
  std::fflush(Out);
  Drawn = true;
}

void CProgress::Update(double done, std::uint64_t ticks) {
  if (Quiet) return;
  const auto now = std::chrono::steady_clock::now();
  const auto every = Terminal ? std::chrono::milliseconds(150) : std::chrono::milliseconds(5000);
  if (now - Last < every) return;
  Last = now;
  Draw(done, ticks);
}

void CProgress::Finish(double done, std::uint64_t ticks) {
  if (Quiet) return;
  if (Terminal) {
    Draw(done, ticks);
    std::fputc('\n', Out);
  }
}
