/*
 * Starts a program with posix_spawn, its standard output and error tied to two non-blocking pipes,
 * and follows it by polling instead of with a reader thread. Wait empties the pipes between polls
 * of wait4, so a child that writes more than a pipe holds is not stuck while somebody waits for
 * it. Once wait4 reports the end, Collect stores the result and sets Child to -1, which Wait and
 * Kill take as nothing left to do.
 */
#include "ChildProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

extern char** environ;

CChildProcess::~CChildProcess() {
  if (Child > 0) Kill(SIGKILL);
  if (OutPipe >= 0) ::close(OutPipe);
  if (ErrPipe >= 0) ::close(ErrPipe);
}

bool CChildProcess::Start(const std::string& program, const std::vector<std::string>& arguments) {
  int out[2];
  int err[2];
  if (::pipe2(out, O_CLOEXEC) != 0) return false;
  if (::pipe2(err, O_CLOEXEC) != 0) {
    ::close(out[0]);
    ::close(out[1]);
    return false;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // dup2 leaves close-on-exec off on the copies, so the child keeps the pipes only as descriptors
  // 1 and 2.
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err[1], 2);
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const int result =
      ::posix_spawn(&Child, program.c_str(), &actions, nullptr, argv.data(), environ);
  // The parent's write ends must be closed too, or the pipes would never reach end of file.
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  ::close(err[1]);
  OutPipe = out[0];
  ErrPipe = err[0];
  ::fcntl(OutPipe, F_SETFL, O_NONBLOCK);
  ::fcntl(ErrPipe, F_SETFL, O_NONBLOCK);
  if (result != 0) Child = -1;
  return result == 0;
}

void CChildProcess::Drain() {
  char chunk[4096];
  for (int* fd : {&OutPipe, &ErrPipe}) {
    std::string& sink = fd == &OutPipe ? Out : Err;
    while (*fd >= 0) {
      const ssize_t n = ::read(*fd, chunk, sizeof chunk);
      // 0 is end of file; a negative result is normally just an empty pipe, as the reads do not
      // block.
      if (n <= 0) break;
      sink.append(chunk, static_cast<std::size_t>(n));
    }
  }
}

void CChildProcess::Collect(int status, double cpu) {
  // The process id may be reused from now on, so no later Kill may send to it.
  Child = -1;
  Cpu = cpu;
  if (WIFEXITED(status)) {
    Code = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    Signal = WTERMSIG(status);
  }
  // What the child wrote just before its end is still in the pipes.
  Drain();
}

bool CChildProcess::Running() {
  Drain();
  return Wait(std::chrono::milliseconds(0)) == false;
}

bool CChildProcess::Wait(std::chrono::milliseconds timeout) {
  if (Child <= 0) return true;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    int status = 0;
    rusage usage{};
    const pid_t done = ::wait4(Child, &status, WNOHANG, &usage);
    if (done == Child) {
      const double cpu = usage.ru_utime.tv_sec + usage.ru_utime.tv_usec * 1e-6 +
                         usage.ru_stime.tv_sec + usage.ru_stime.tv_usec * 1e-6;
      Collect(status, cpu);
      return true;
    }
    Drain();
    // Checked after a poll, so a timeout of 0 still collects a child that has ended; Running
    // relies on that.
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

void CChildProcess::Kill(int signal) {
  if (Child <= 0) return;
  ::kill(Child, signal);
  Wait(std::chrono::seconds(30));
}

const std::string& CChildProcess::Output() {
  Drain();
  return Out;
}

const std::string& CChildProcess::Errors() {
  Drain();
  return Err;
}
