/*
 * Gives a run a folder to write into and keeps other runs out of it. MakeRunFolder chooses or
 * creates the folder and returns its absolute path. ClaimRunFolder needs a folder that already
 * exists: it locks it, and only then looks for an earlier run's files, which it reports or
 * removes. The lock is an flock on the directory's descriptor, held by the caller's
 * CRunFolderLock, so that object has to live as long as the run writes.
 */
#include "RunFolder.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "GenerationLogReader.h"

CRunFolderLock::~CRunFolderLock() {
  if (Fd >= 0) ::close(Fd);  // the lock goes with the descriptor
}

namespace {

// The process holding a lock on the file (dev, inode), from /proc/locks; 0 if none is found.
long LockHolder(dev_t dev, ino_t inode) {
  std::ifstream locks("/proc/locks");
  std::string line;
  long sameInode = 0;  // a file system that reports another device number, say an overlay
  while (std::getline(locks, line)) {
    std::istringstream in(line);
    std::string number, kind, mode, access, where;
    long pid = 0;
    // The second field is FLOCK for a held lock; a waiting request has "->" there and is skipped,
    // as POSIX locks are.
    if (!(in >> number >> kind) || kind != "FLOCK") continue;
    if (!(in >> mode >> access >> pid >> where)) continue;
    unsigned major = 0, minor = 0;
    unsigned long long node = 0;
    // The device numbers are hexadecimal and the inode is decimal: 08:02:131 is device 8, 2 and
    // inode 131.
    if (std::sscanf(where.c_str(), "%x:%x:%llu", &major, &minor, &node) != 3 ||
        node != static_cast<unsigned long long>(inode))
      continue;
    if (major == ::major(dev) && minor == ::minor(dev)) return pid;
    // A fallback only: an exact device match further down still wins, and of several matches by
    // inode alone the last is returned.
    sameInode = pid;
  }
  return sameInode;
}

}  // namespace

CFlock TakeFlock(const std::string& path, int flags) {
  CFlock lock;
  const int fd = ::open(path.c_str(), flags | O_CLOEXEC, 0644);
  lock.Opened = fd >= 0;
  // On success the descriptor passes to the caller, since CFlock closes nothing itself.
  if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
    lock.Fd = fd;
    return lock;
  }
  // Saved before fstat and close can change errno; it comes from open if that failed, else from
  // flock.
  lock.Error = errno;
  struct stat st {};
  if (fd >= 0 && lock.Error == EWOULDBLOCK && ::fstat(fd, &st) == 0)
    lock.Holder = LockHolder(st.st_dev, st.st_ino);
  if (fd >= 0) ::close(fd);
  return lock;
}

std::string HolderText(long holder) {
  return holder > 0 ? std::to_string(holder) : std::string("unknown");
}

bool CRunFolderLock::Take(const std::string& dir, std::string& error) {
  // The folder itself is locked: no file of the lock's own in it.
  const CFlock lock = TakeFlock(dir, O_RDONLY | O_DIRECTORY);
  if (!lock.Opened)
    error = dir + ": cannot open the run folder: " + std::strerror(lock.Error);
  else if (lock.Fd < 0)
    error = lock.Error == EWOULDBLOCK
                ? dir + ": another run (trivane-sim, process " + HolderText(lock.Holder) +
                      ") is writing into this folder"
                : dir + ": cannot lock the run folder: " + std::strerror(lock.Error);
  Fd = lock.Fd;
  return Fd >= 0;
}

namespace {

bool IsRobotFolderName(const std::string& name) {
  // The length test is needed because all_of is true for an empty range: robot-0 and robot-12
  // match, robot- and robot-1a do not.
  return name.size() > 6 && name.compare(0, 6, "robot-") == 0 &&
         std::all_of(name.begin() + 6, name.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

std::vector<std::string> RunFilesIn(const std::string& dir) {
  static const char* const kNames[] = {"trace.csv", "trace.csv.gz", "arena.png", "fitness.png",
                                       "run.json",  "summary.json", "log"};
  std::vector<std::string> found;
  std::error_code ec;
  // With ec, a folder that cannot be opened gives an empty list instead of an exception.
  for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
    const std::string name = entry.path().filename().string();
    const bool known =
        std::any_of(std::begin(kNames), std::end(kNames), [&](const char* n) { return name == n; });
    if (known || IsGenerationLogName(name) || IsRobotFolderName(name)) found.push_back(name);
  }
  std::sort(found.begin(), found.end());
  return found;
}

bool ClaimRunFolder(const std::string& dir, bool force, CRunFolderLock& lock, std::string& error) {
  // The lock comes before the listing, so that no other run taking this lock can add files between
  // the check and the removal. A refusal further down leaves the lock held until the caller's
  // object is destroyed.
  if (!lock.Take(dir, error)) return false;
  const std::vector<std::string> earlier = RunFilesIn(dir);
  if (earlier.empty()) return true;
  if (force) {
    // The earlier run's own files go, so that none is taken for this run's;
    // the user's other files stay.
    for (const std::string& n : earlier) {
      std::error_code ec;
      // Takes robot folders with their contents; a name already gone is no error. A failure leaves
      // the names before it removed.
      std::filesystem::remove_all(dir + "/" + n, ec);
      if (ec) {
        error = dir + "/" + n + ": cannot remove the earlier run's file: " + ec.message();
        return false;
      }
    }
    return true;
  }
  std::string names;
  for (const std::string& n : earlier) names += (names.empty() ? "" : ", ") + n;
  error = dir + ": holds an earlier run's files (" + names +
          "); choose another --out, or give --force to run into it all the same";
  return false;
}

namespace fs = std::filesystem;

bool MakeRunFolder(const std::string& requested, const std::string& label, std::string& dir,
                   std::string& error) {
  std::error_code ec;
  if (!requested.empty()) {
    fs::create_directories(requested, ec);
    if (!fs::is_directory(requested)) {
      error = requested + ": cannot create the output folder: " +
              (ec ? ec.message() : std::string("a file of that name is in the way"));
      return false;
    }
    dir = fs::absolute(requested, ec).lexically_normal().string();
    return true;
  }
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  const std::string base = std::string("runs/") + stamp + "-" + label;
  // The return value is false for a folder that already exists, so ec alone tells a failure.
  if (fs::create_directories("runs", ec); ec) {
    error = "runs: cannot create the output folder: " + ec.message();
    return false;
  }
  for (int n = 1; n < 1000; ++n) {
    const std::string candidate = n == 1 ? base : base + "-" + std::to_string(n);
    // Creating is itself the test for a free name: an existing directory gives false without an
    // error and the next number is tried, so two runs started in the same second with one label
    // get base and base-2.
    if (fs::create_directory(candidate, ec)) {
      dir = fs::absolute(candidate, ec).lexically_normal().string();
      return true;
    }
    if (ec) break;  // not taken, but impossible: a read-only disk, say
  }
  error = base + ": cannot create the output folder: " +
          (ec ? ec.message() : std::string("every name is taken"));
  return false;
}
