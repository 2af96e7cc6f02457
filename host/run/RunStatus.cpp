/*
 * Builds run endings, merges them by weight, and words a plug-in's failure.
 */
#include "RunStatus.h"

#include <utility>

namespace {

// How much an end weighs when two are put together.
int Weight(ERunEnd end) { return end == ERunEnd::Signalled ? 2 : end == ERunEnd::Finished ? 0 : 1; }

}  // namespace

void CRunStatus::Add(const CRunStatus& other) {
  // Strictly greater, so the first of two equals stays: PluginFailed (1) is kept against
  // WriteFailed (1), but Signalled (2) replaces it, message included.
  if (Weight(other.End) > Weight(End)) *this = other;
}

CRunStatus CRunStatus::Failure(ERunEnd end, std::string message) {
  CRunStatus s;
  s.End = end;
  s.Message = std::move(message);
  return s;
}

CRunStatus CRunStatus::EndSignal(int signal) {
  CRunStatus s;
  s.End = ERunEnd::Signalled;
  s.Signal = signal;
  return s;
}

std::string PluginFaultText(std::ptrdiff_t robot, const std::string& plugin,
                            const std::string& what, std::uint64_t tick) {
  if (robot < 0) return "a plug-in " + what;
  return "robot " + std::to_string(robot) + "'s plug-in " + plugin + " " + what +
         " in Step at tick " + std::to_string(tick);
}
