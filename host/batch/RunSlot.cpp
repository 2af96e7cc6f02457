#include "RunSlot.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "RunFolder.h"

bool CRunSlot::Take(const CBatchLayout& layout, const CBatchRun& run, std::string& error) {
  Release();
  const std::string name = "run " + std::to_string(run.Index) + " (" + run.Folder + ")";
  const std::string path = layout.Root + "/logs/" + run.Folder + ".lock";
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) {
    error = path + ": cannot open the run's lock: " + std::strerror(errno);
    return false;
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int why = errno;
    const long holder = why == EWOULDBLOCK ? FlockHolder(fd) : 0;
    ::close(fd);
    error = why == EWOULDBLOCK
                ? name + ": another batch (trivane-sim, process " +
                      (holder > 0 ? std::to_string(holder) : std::string("unknown")) +
                      ") is running it"
                : path + ": cannot lock the run: " + std::strerror(why);
    return false;
  }
  Fd = fd;
  // A run writing into the folder (one this batch did not start, say) holds the folder itself.
  std::error_code ec;
  if (std::filesystem::is_directory(layout.RunDir(run), ec)) {
    CRunFolderLock folder;
    std::string held;
    if (!folder.Take(layout.RunDir(run), held)) {
      Release();
      error = name + ": " + held;
      return false;
    }
  }
  return true;
}

void CRunSlot::Release() {
  if (Fd >= 0) ::close(Fd);
  Fd = -1;
}
