/*
 * Starts child processes with fork and exec and reports how they ended. Long runs go through
 * StartChild, which returns at once; the caller then polls with ChildEnded and can stop the run
 * with SignalChild. RunToEnd instead blocks and collects a command's output through pipes. Both
 * ways share ArgvOf, ExecOrReport and Decode, and a failed exec shows up as exit code 127 with a
 * message on the child's standard error.
 */
#include "BatchProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>

namespace {

// The pointers borrow from argv's strings, which must stay alive and unchanged until the exec.
// Callers build the array before fork, because allocating memory in the child is not
// async-signal-safe.
std::vector<char*> ArgvOf(const std::vector<std::string>& argv) {
  std::vector<char*> out;
  for (const std::string& a : argv) out.push_back(const_cast<char*>(a.c_str()));
  out.push_back(nullptr);
  return out;
}

// In the child between fork and exec: only async-signal-safe calls.
[[noreturn]] void ExecOrReport(const std::vector<char*>& argv, int errFd) {
  ::execvp(argv[0], argv.data());
  // Reached only when execvp failed, since it does not return on success. RunToEnd looks for this
  // exact prefix, so the two texts must change together.
  const char* what = "cannot start ";
  if (::write(errFd, what, std::strlen(what)) < 0 ||
      ::write(errFd, argv[0], std::strlen(argv[0])) < 0 || ::write(errFd, "\n", 1) < 0) {
  }
  ::_exit(127);
}

void Decode(int status, CChildEnd& end) {
  if (WIFSIGNALED(status)) {
    end.Signal = WTERMSIG(status);
    // -1 marks that there is no exit code; Status() then uses the signal, for example 128 + 15 =
    // 143 for SIGTERM.
    end.ExitCode = -1;
  } else {
    end.Signal = 0;
    end.ExitCode = WEXITSTATUS(status);
  }
}

}  // namespace

pid_t StartChild(const CChildSpec& child, std::string& error) {
  // Opened in the parent, where a failure can still be reported through error. O_CLOEXEC closes
  // these descriptors at exec, while the copies that dup2 puts on 1 and 2 stay open.
  const int out = ::open(child.OutPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  const int err = ::open(child.ErrPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (out < 0 || err < 0) {
    error = (out < 0 ? child.OutPath : child.ErrPath) + ": cannot write: " + std::strerror(errno);
    if (out >= 0) ::close(out);
    if (err >= 0) ::close(err);
    return -1;
  }
  const std::vector<char*> argv = ArgvOf(child.Argv);
  const pid_t parent = ::getpid();
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::setpgid(0, 0);
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    // 143 is 128 + SIGTERM, the status the child would have shown had the death signal reached it.
    if (::getppid() != parent) ::_exit(143);  // the batch died before the line above
    // Gives the run an empty standard input, so it cannot read from the batch's terminal.
    const int null = ::open("/dev/null", O_RDONLY);
    if (null >= 0) ::dup2(null, 0);
    ::dup2(out, 1);
    ::dup2(err, 2);
    // The batch's own handling of signals is not the run's.
    ::signal(SIGINT, SIG_DFL);
    ::signal(SIGTERM, SIG_DFL);
    ::signal(SIGHUP, SIG_DFL);
    ExecOrReport(argv, 2);
  }
  // Saved at once because the close calls may overwrite errno.
  const int forkErrno = errno;
  ::close(out);
  ::close(err);
  if (pid < 0) {
    error = std::string("cannot start a run: ") + std::strerror(forkErrno);
    return -1;
  }
  ::setpgid(pid, pid);  // also here, so that a signal sent right away finds the group
  return pid;
}

bool ChildEnded(pid_t pid, CChildEnd& end) {
  int status = 0;
  pid_t r;
  // WNOHANG makes waitpid return 0 while the child still runs. Returning its pid also reaps it, so
  // the caller should stop asking about that pid after a true result.
  do r = ::waitpid(pid, &status, WNOHANG);
  while (r < 0 && errno == EINTR);
  if (r != pid) return false;
  Decode(status, end);
  return true;
}

void SignalChild(pid_t pid, int signal) {
  // A negative pid addresses the whole group, including processes the run started itself. If that
  // fails, the child alone is signalled.
  if (::kill(-pid, signal) != 0) ::kill(pid, signal);
}

bool RunToEnd(const std::vector<std::string>& argv, std::string& out, std::string& err,
              CChildEnd& end, std::string& error) {
  int outPipe[2], errPipe[2];
  if (::pipe2(outPipe, O_CLOEXEC) != 0) {
    error = std::string("cannot start ") + argv[0] + ": " + std::strerror(errno);
    return false;
  }
  if (::pipe2(errPipe, O_CLOEXEC) != 0) {
    error = std::string("cannot start ") + argv[0] + ": " + std::strerror(errno);
    ::close(outPipe[0]);
    ::close(outPipe[1]);
    return false;
  }
  const std::vector<char*> args = ArgvOf(argv);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(outPipe[1], 1);
    ::dup2(errPipe[1], 2);
    ExecOrReport(args, 2);
  }
  ::close(outPipe[1]);
  ::close(errPipe[1]);
  if (pid < 0) {
    error = std::string("cannot start ") + argv[0] + ": " + std::strerror(errno);
    ::close(outPipe[0]);
    ::close(errPipe[0]);
    return false;
  }
  out.clear();
  err.clear();
  // Both pipes are watched together: reading one to its end first could block forever once the
  // child fills the other. The parent has closed its write ends, so a read returns 0 when the last
  // writer is gone.
  pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
  int open = 2;
  while (open > 0) {
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      char buffer[4096];
      const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        (i == 0 ? out : err).append(buffer, static_cast<std::size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        ::close(fds[i].fd);
        // poll ignores negative descriptors, so a finished pipe drops out while the other is still
        // read.
        fds[i].fd = -1;
        --open;
      }
    }
  }
  for (const pollfd& f : fds)
    if (f.fd >= 0) ::close(f.fd);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  Decode(status, end);
  // The code alone is not enough, as a command that did start may also exit with 127; the message
  // prefix tells the cases apart.
  if (end.ExitCode == 127 && err.rfind("cannot start ", 0) == 0) {
    error = "cannot start " + argv[0] + " (is it installed and on PATH?)";
    return false;
  }
  return true;
}

std::string FileTail(const std::string& path, std::size_t lines, std::size_t bytes) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return {};
  const std::streamoff size = in.tellg();
  // A file of 10000 bytes with a limit of 4096 is read from offset 5904, so the first line of the
  // text may be cut.
  const std::streamoff from = size > static_cast<std::streamoff>(bytes) ? size - bytes : 0;
  in.seekg(from);
  std::string text(static_cast<std::size_t>(size - from), '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  text.resize(static_cast<std::size_t>(in.gcount()));
  while (!text.empty() && text.back() == '\n') text.pop_back();
  // The last `lines` line breaks mark where the tail starts.
  std::size_t start = text.size();
  // Each round steps back to the previous line break. For "a\nb\nc" and two lines, start goes from
  // 5 to 3 to 1, and the increment below skips the break itself, leaving "b\nc".
  for (std::size_t seen = 0; seen < lines && start > 0; ++seen) {
    const std::size_t nl = text.rfind('\n', start - 1);
    start = nl == std::string::npos ? 0 : nl;
    if (nl == std::string::npos) break;
  }
  if (start > 0 || (!text.empty() && text[0] == '\n')) ++start;
  return start >= text.size() ? std::string() : text.substr(start);
}
