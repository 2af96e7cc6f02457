/*
 * Creates a pseudo-terminal, publishes its slave side under a symbolic link and passes bytes
 * through the master without waiting. Open takes the master, configures the slave and makes the
 * link last. Link is set only once the symbolic link exists, so Close can undo a half-finished
 * Open without touching a name it did not create.
 */
#include "PtyLink.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

std::string SystemError(const std::string& what) { return what + ": " + std::strerror(errno); }

// The slave's line: raw bytes both ways, 8 data bits, no flow control.
bool MakeRaw(const std::string& slave, std::string& error) {
  const int fd = ::open(slave.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return error = SystemError(slave), false;
  termios t{};
  bool ok = ::tcgetattr(fd, &t) == 0;
  if (ok) {
    ::cfmakeraw(&t);
    t.c_cflag = (t.c_cflag & ~(CSIZE | PARENB | CSTOPB | CRTSCTS)) | CS8 | CLOCAL | CREAD;
    t.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    ok = ::tcsetattr(fd, TCSANOW, &t) == 0;
  }
  // The message is built before close, which may change errno.
  if (!ok) error = SystemError(slave + ": cannot set up the line");
  ::close(fd);
  return ok;
}

// Where the symbolic link points, as written in it ("" if unreadable).
std::string LinkTarget(const std::string& link) {
  char target[4096];
  const ssize_t n = ::readlink(link.c_str(), target, sizeof target);
  // readlink adds no terminating zero, and a result that fills the buffer may be cut short, so it
  // counts as unreadable.
  return n >= 0 && static_cast<std::size_t>(n) < sizeof target
             ? std::string(target, static_cast<std::size_t>(n))
             : std::string();
}

}  // namespace

bool CPtyLink::Open(const std::string& link, std::string& error) {
  Close();
  struct stat st {};
  if (::lstat(link.c_str(), &st) == 0) {
    struct stat target {};
    // lstat looks at the link itself and stat follows it, so a link is dangling when only the
    // first succeeds.
    const bool dangling = S_ISLNK(st.st_mode) && ::stat(link.c_str(), &target) != 0;
    if (!dangling) {
      error = link + ": already exists; remove it or choose another --link";
      return false;
    }
    // Only a link left by an earlier serve (to a terminal gone since) is
    // replaced; a user's link to somewhere else, say an unmounted drive, stays.
    const std::string points = LinkTarget(link);
    if (points.rfind("/dev/pts/", 0) != 0) {
      error = link + ": a link to " + points +
              ", not to a pseudo-terminal; remove it or choose another --link";
      return false;
    }
    if (::unlink(link.c_str()) != 0) return error = SystemError(link), false;
  }
  Master = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (Master < 0) return error = SystemError("cannot open a pseudo-terminal"), false;
  const char* name = nullptr;
  if (::grantpt(Master) != 0 || ::unlockpt(Master) != 0 || (name = ::ptsname(Master)) == nullptr) {
    error = SystemError("cannot set up the pseudo-terminal");
    Close();
    return false;
  }
  // ptsname returns a buffer that a later call may overwrite, so the name is copied.
  Slave = name;
  if (!MakeRaw(Slave, error)) {
    Close();
    return false;
  }
  if (::symlink(Slave.c_str(), link.c_str()) != 0) {
    error = SystemError(link + ": cannot make the link");
    Close();
    return false;
  }
  Link = link;
  return true;
}

void CPtyLink::Close() {
  if (!Link.empty()) {
    // Only our own link goes: something else may have taken the name since.
    if (LinkTarget(Link) == Slave) ::unlink(Link.c_str());
    Link.clear();
  }
  if (Master >= 0) ::close(Master);
  Master = -1;
  Slave.clear();
}

bool CPtyLink::HungUp() const {
  if (Master < 0) return true;
  // poll reports POLLHUP and POLLERR without being asked, and the zero timeout makes this a pure
  // check.
  pollfd p{Master, POLLIN, 0};
  return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR)) != 0;
}

ssize_t CPtyLink::Read(char* buffer, std::size_t size) {
  const ssize_t n = ::read(Master, buffer, size);
  if (n >= 0) return n;
  // EAGAIN only means that nothing is there yet. Linux gives EIO when no slave is open, which
  // becomes -1.
  return errno == EAGAIN || errno == EINTR ? 0 : -1;
}

ssize_t CPtyLink::Write(const char* buffer, std::size_t size) {
  const ssize_t n = ::write(Master, buffer, size);
  if (n >= 0) return n;
  return errno == EAGAIN || errno == EINTR ? 0 : -1;
}

void CPtyLink::Flush() {
  if (Master >= 0) ::tcflush(Master, TCIOFLUSH);
}
