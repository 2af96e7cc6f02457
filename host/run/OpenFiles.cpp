#include "OpenFiles.h"

#include <sys/resource.h>

#include <filesystem>

namespace {

// What a run opens beside its robots' folders: the trace, its records and
// pictures, the plug-ins' logs, the libraries' own.
constexpr std::size_t kReservedFiles = 64;

// The descriptors open now.
std::size_t OpenNow() {
  std::size_t n = 0;
  std::error_code ec;
  for (auto it = std::filesystem::directory_iterator("/proc/self/fd", ec);
       !ec && it != std::filesystem::directory_iterator(); it.increment(ec))
    ++n;
  return n > 0 ? n - 1 : 0;  // less the one that lists them
}

}  // namespace

void RaiseOpenFileLimit() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == limit.rlim_max) return;
  limit.rlim_cur = limit.rlim_max;
  ::setrlimit(RLIMIT_NOFILE, &limit);
}

bool RoomForRobotFolders(std::size_t robots, std::string& error) {
  rlimit limit{};
  if (robots < 2 || ::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
    return true;
  const std::size_t most = static_cast<std::size_t>(limit.rlim_cur);
  const std::size_t used = OpenNow() + kReservedFiles;
  if (used < most && robots <= most - used) return true;
  const std::size_t room = used < most ? most - used : 0;
  error = "the world's " + std::to_string(robots) +
          " robots each hold their folder open for the run, but this process may open only " +
          std::to_string(most) + " files (its limit, ulimit -n): room for " + std::to_string(room) +
          " robots beside the run's own files";
  return false;
}
