// Guards of a run folder: one run at a time writes into it (an exclusive
// lock on the folder itself; a second run is told which process holds it),
// and a run does not mix its files with those of an earlier run unless asked.
#pragma once

#include <string>
#include <vector>

class CRunFolderLock {
 public:
  CRunFolderLock() = default;
  ~CRunFolderLock();
  CRunFolderLock(const CRunFolderLock&) = delete;
  CRunFolderLock& operator=(const CRunFolderLock&) = delete;

  // Takes the folder's lock for as long as this object lives; false with a
  // message naming the holding process when another run has it, or the
  // reason when it can't be taken.
  bool Take(const std::string& dir, std::string& error);

 private:
  int Fd = -1;
};

// An exclusive flock taken without waiting on the file at path, opened with
// flags (O_CLOEXEC is added): Fd, or -1 with the reason: Opened says whether
// the file could be opened, Error is errno, and for a lock another process
// holds (EWOULDBLOCK), Holder is that process from /proc/locks (0: unknown).
struct CFlock {
  int Fd = -1;
  bool Opened = false;
  int Error = 0;
  long Holder = 0;
};
CFlock TakeFlock(const std::string& path, int flags);

// A lock's holder as a message names it: its process id, or "unknown".
std::string HolderText(long holder);

// The files and folders in dir that a run writes (trace, pictures, run
// records, the plug-ins' logs, robot folders), by name, sorted.
std::vector<std::string> RunFilesIn(const std::string& dir);

// Takes dir's lock and refuses a folder that holds an earlier run's files
// unless force is given, which removes them (and only them) first; false
// with the message to print.
bool ClaimRunFolder(const std::string& dir, bool force, CRunFolderLock& lock, std::string& error);

// The run folder: `requested` (created if missing), or a new folder
// runs/<date>-<time>-<label> with -2, -3 ... when taken; dir is absolute.
// False with a message when it cannot be made.
bool MakeRunFolder(const std::string& requested, const std::string& label, std::string& dir,
                   std::string& error);
