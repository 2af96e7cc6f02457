/*
 * Holds a run through an open, locked descriptor on its file in logs/, and also checks that no
 * process holds the run's own folder. Closing the descriptor gives the run up; the lock file
 * itself stays on disk.
 */
#include "RunSlot.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "RunFolder.h"

bool CRunSlot::Take(const CBatchLayout& layout, const CBatchRun& run, std::string& error) {
  // An earlier hold is dropped first, so it is gone even when this Take fails.
  Release();
  Held = false;
  const std::string name = "run " + std::to_string(run.Index) + " (" + run.Folder + ")";
  const std::string path = layout.Root + "/logs/" + run.Folder + ".lock";
  const CFlock lock = TakeFlock(path, O_RDWR | O_CREAT);
  if (lock.Fd < 0) {
    Held = lock.Opened && lock.Error == EWOULDBLOCK;
    error = !lock.Opened ? path + ": cannot open the run's lock: " + std::strerror(lock.Error)
            : lock.Error == EWOULDBLOCK
                ? name + ": another batch (trivane-sim, process " + HolderText(lock.Holder) +
                      ") is running it"
                : path + ": cannot lock the run: " + std::strerror(lock.Error);
    return false;
  }
  Fd = lock.Fd;
  // A run writing into the folder (one this batch did not start, say) holds the folder itself.
  std::error_code ec;
  // With the error code, a folder that does not exist yet gives false instead of throwing.
  if (std::filesystem::is_directory(layout.RunDir(run), ec)) {
    CRunFolderLock folder;
    std::string held;
    if (!folder.Take(layout.RunDir(run), held)) {
      Release();
      Held = true;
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
