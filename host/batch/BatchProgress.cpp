/*
 * Keeps a batch's run counts and turns them into report text, and reads the rate back out of a
 * run's own progress lines. Started and Ended move the counters, which Draw hands to the stateless
 * Line together with the clock; Printer decides when a report is due and how it reaches the
 * stream.
 */
#include "BatchProgress.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "Progress.h"

CBatchProgress::CBatchProgress(std::FILE* out, bool quiet, bool terminal, std::size_t total,
                               ClockFn clock)
    : Printer(out, quiet, terminal, "batch", 0.2, std::move(clock)), Total(total) {}

bool IsProgressLine(const std::string& line) {
  return line.rfind(std::string(kProgressPrefix) + ": ", 0) == 0;
}

// Gives 0 for anything malformed instead of a partial number. "1.2M ticks/s" is cut to "1.2M", the
// suffix sets the scale to 1.0e6, and the result is 1200000.
double LastReportedRate(const std::string& text) {
  const std::size_t at = text.rfind(std::string(kProgressPrefix) + ": ");
  if (at == std::string::npos || (at > 0 && text[at - 1] != '\n')) return 0.0;
  // The last line may lack its newline: find then gives npos, and min turns that into the end of
  // the text.
  const std::size_t end = std::min(text.find('\n', at), text.size());
  const std::size_t unit = text.find(" ticks/s", at);
  if (unit == std::string::npos || unit > end) return 0.0;
  const std::size_t from = text.rfind(' ', unit - 1);
  if (from == std::string::npos || from < at) return 0.0;
  std::string number = text.substr(from + 1, unit - from - 1);
  double scale = 1.0;
  if (!number.empty() && (number.back() == 'k' || number.back() == 'M')) {
    scale = number.back() == 'k' ? 1.0e3 : 1.0e6;
    number.pop_back();
  }
  char* stop = nullptr;
  const double v = number.empty() ? 0.0 : std::strtod(number.c_str(), &stop);
  const bool whole = stop && *stop == '\0' && std::isfinite(v) && v >= 0.0;
  return whole ? v * scale : 0.0;
}

std::string CBatchProgress::Line(std::size_t done, std::size_t running, std::size_t failed,
                                 std::size_t total, std::uint64_t ticks, double seconds,
                                 double runningRate, std::size_t interrupted) {
  char b[200];
  const double rate = runningRate > 0.0 ? runningRate
                      : seconds > 0.0   ? static_cast<double>(ticks) / seconds
                                        : 0.0;
  std::snprintf(b, sizeof b, "%zu/%zu runs done, %zu running, %zu failed", done, total, running,
                failed);
  std::string s = b;
  if (interrupted > 0) s += ", " + std::to_string(interrupted) + " interrupted";
  std::snprintf(b, sizeof b, ", %.0f ticks/s", rate);
  s += b;
  // Runs take about as long as the ones done so far; those running count half done.
  const double progressed = static_cast<double>(done) + 0.5 * static_cast<double>(running);
  // With 4 of 10 done, 2 running and 100 s gone, progressed is 5, so 100 * (10 - 5) / 5 = 100 s
  // are left. There is no estimate before the first run ends.
  if (done > 0 && done < total && progressed > 0.0)
    s += ", " +
         CProgress::Duration(seconds * (static_cast<double>(total) - progressed) / progressed) +
         " left";
  return s;
}

void CBatchProgress::Draw() {
  Printer.Show(Line(Done, Running, Failed, Total, Ticks, Printer.Seconds(),
                    Running > 0 ? RunningRate : 0.0, Interrupted));
}

void CBatchProgress::Started() { ++Running; }

void CBatchProgress::Ended(std::uint64_t ticks, EBatchRunEnd end, const std::string& note) {
  // Running is unsigned, so an end without a matching start must not take it below 0.
  if (Running > 0) --Running;
  // Done includes failed and interrupted runs. The counters are updated before the quiet check, so
  // they hold in quiet mode too.
  ++Done;
  if (end == EBatchRunEnd::Failed) ++Failed;
  if (end == EBatchRunEnd::Interrupted) ++Interrupted;
  Ticks += ticks;
  if (Printer.Quiet()) return;
  Printer.Note(note);
  if (Printer.Terminal()) Draw();
}

void CBatchProgress::Update() {
  if (Printer.Due()) Draw();
}

void CBatchProgress::Finish() {
  if (Printer.Quiet()) return;
  Draw();
  Printer.EndLine();
}
