#include "SerialPort.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "LineSettings.h"

namespace {

constexpr short kTrouble = POLLHUP | POLLERR;
// How often a wait looks at the interrupt flag: a signal that comes just
// before poll is seen this late at most.
constexpr int kInterruptSliceMs = 100;

}  // namespace

// The set-up messages: the step's name and the errno of the failing call.
bool CSerialPort::Report(const char* step, int error) {
  std::printf("%s: %u\n", step, static_cast<unsigned>(error));
  FailedStep = step;
  FailedErrno = error;
  return false;
}

CSerialPort::~CSerialPort() { Close(); }

bool CSerialPort::Open(int portIndex, std::uint32_t baudRate) {
  char path[32];
  std::snprintf(path, sizeof path, "/dev/ttyS%d", portIndex);
  return OpenDevice(path, baudRate);
}

bool CSerialPort::OpenDevice(const char* path, std::uint32_t baudRate) {
  Close();
  DevicePath = path;
  FailedStep = nullptr;
  FailedErrno = 0;
  LinkLost = false;
  LostErrno = 0;
  const int fd = ::open(path, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return Report("CreateFile", errno);
  // Exclusive use of a terminal: the lock keeps out other programs that lock,
  // TIOCEXCL keeps out other opens (but not privileged ones). Something that is
  // no terminal is left for the line set-up to refuse.
  if (::isatty(fd) && (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::ioctl(fd, TIOCEXCL) != 0)) {
    const int error = errno;
    ::close(fd);
    return Report("CreateFile", error);
  }
  // From here on the port stays open until Close, whatever fails.
  Handle = fd;
  if (::tcgetattr(Handle, &Settings) != 0) return Report("GetCommState", errno);
  termios line = Settings;
  if (!ApplyRobotLine(line, baudRate) || ::tcsetattr(Handle, TCSANOW, &line) != 0) {
    return Report("SetCommState", errno);
  }
  Settings = line;
  ApplyImmediateReads(line);
  if (::tcsetattr(Handle, TCSANOW, &line) != 0) return Report("SetCommTimeouts", errno);
  Settings = line;
  return true;
}

void CSerialPort::Close() {
  if (Handle >= 0) {
    // Let others open the device again, even while other descriptors keep it alive.
    ::ioctl(Handle, TIOCNXCL);
    ::close(Handle);
  }
  Handle = -1;
  PendingBegin = PendingEnd = 0;
}

void CSerialPort::Discard() {
  PendingBegin = PendingEnd = 0;
  if (Handle >= 0) ::tcflush(Handle, TCIFLUSH);
}

void CSerialPort::MarkLost(int error) {
  LinkLost = true;
  LostErrno = error;
}

bool CSerialPort::Wait(short events) {
  pollfd entry{Handle, events, 0};
  const auto start = std::chrono::steady_clock::now();
  for (;;) {
    if (Interrupted()) return false;
    int slice = Interrupt ? kInterruptSliceMs : -1;
    if (TimeoutMs >= 0) {
      const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(
                              std::chrono::steady_clock::now() - start)
                              .count();
      const int left = TimeoutMs - static_cast<int>(std::min<long long>(waited, TimeoutMs));
      if (left <= 0) {
        TimedOutFlag = true;
        return false;
      }
      slice = slice < 0 ? left : std::min(slice, left);
    }
    entry.revents = 0;
    const int ready = ::poll(&entry, 1, slice);
    if (ready > 0) break;
    if (ready == 0 || errno == EINTR) continue;
    MarkLost(errno);
    return false;
  }
  if (entry.revents & POLLNVAL) {
    MarkLost(EBADF);
    return false;
  }
  // Readiness, or trouble that the next transfer call names.
  LastWaitTrouble = (entry.revents & kTrouble) != 0;
  return true;
}

bool CSerialPort::Fill() {
  LastWaitTrouble = false;
  for (;;) {
    const ssize_t n = ::read(Handle, Pending, sizeof Pending);
    if (n > 0) {
      PendingBegin = 0;
      PendingEnd = static_cast<std::size_t>(n);
      return true;
    }
    if (n == 0) {
      // End of file on a terminal: the line was hung up.
      MarkLost(0);
      return false;
    }
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) {
      MarkLost(errno);
      return false;
    }
    // Hang-up or error reported by poll, yet nothing to read: the device is gone.
    if (LastWaitTrouble) {
      MarkLost(EIO);
      return false;
    }
    if (!Wait(POLLIN)) return false;
  }
}

bool CSerialPort::Read(std::size_t count, void* buffer) {
  TimedOutFlag = false;
  if (Handle < 0 || Interrupted()) return false;
  auto* out = static_cast<unsigned char*>(buffer);
  while (count > 0) {
    if (PendingBegin == PendingEnd && (LinkLost || !Fill())) return false;
    std::size_t n = PendingEnd - PendingBegin;
    if (n > count) n = count;
    std::memcpy(out, Pending + PendingBegin, n);
    PendingBegin += n;
    out += n;
    count -= n;
  }
  return true;
}

void CSerialPort::Write(std::size_t count, const void* buffer) {
  TimedOutFlag = false;
  if (Handle < 0 || LinkLost || Interrupted()) return;
  const auto* in = static_cast<const unsigned char*>(buffer);
  LastWaitTrouble = false;
  while (count > 0) {
    const ssize_t n = ::write(Handle, in, count);
    if (n > 0) {
      in += n;
      count -= static_cast<std::size_t>(n);
      LastWaitTrouble = false;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (LastWaitTrouble) {
        MarkLost(EIO);
        return;
      }
      if (!Wait(POLLOUT)) return;
      continue;
    }
    MarkLost(n < 0 ? errno : EIO);
    return;
  }
}
