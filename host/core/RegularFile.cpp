/*
 * Turns a path into text by opening it, checking the kind of the open descriptor and reading that
 * same descriptor in chunks up to a limit. The folder test is separate: it compares resolved paths
 * and opens nothing.
 */
#include "RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

int OpenRegularFile(const std::string& path, CReadProblem& problem) {
  problem = CReadProblem();
  // Without O_NONBLOCK opening a FIFO waits for a writer.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    problem.Errno = errno;
    problem.What = std::strerror(errno);
    return -1;
  }
  problem.Opened = true;
  struct stat st {};
  // Checked on the descriptor, so a path replaced after the open cannot change what was checked.
  // If fstat fails, the zeroed mode gives "not a regular file".
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    problem.What = S_ISDIR(st.st_mode) ? "a folder, not a file" : "not a regular file";
    ::close(fd);
    return -1;
  }
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  return fd;
}

bool ReadRegularFile(const std::string& path, std::size_t maxBytes, std::string& text,
                     CReadProblem& problem) {
  text.clear();
  const int fd = OpenRegularFile(path, problem);
  if (fd < 0) return false;
  char chunk[1 << 16];
  for (;;) {
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      problem.What = std::strerror(errno);
      break;
    }
    if (n == 0) {
      ::close(fd);
      return true;
    }
    // Tested before appending, so text never exceeds maxBytes: with 100000, reads of 65536 and
    // 34464 pass, and one byte more is refused.
    if (text.size() + static_cast<std::size_t>(n) > maxBytes) {
      problem.What = "larger than " + std::to_string(maxBytes) + " bytes";
      break;
    }
    text.append(chunk, static_cast<std::size_t>(n));
  }
  ::close(fd);
  text.clear();
  return false;
}

bool InsideFolder(const std::string& path, const std::string& folder) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path base = fs::canonical(folder, ec);
  if (ec) return false;
  const fs::path file = fs::weakly_canonical(path, ec);
  if (ec) return false;
  // Compared by path component, not by character: /a/bc is not inside /a/b, nor is /a/b itself.
  const auto mismatch = std::mismatch(base.begin(), base.end(), file.begin(), file.end());
  return mismatch.first == base.end() && mismatch.second != file.end();
}
