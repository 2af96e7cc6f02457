// Child processes of a batch: a run started in its own process group with
// its output in files, and short commands (sbatch, squeue) whose output is
// read back.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

struct CChildSpec {
  std::vector<std::string> Argv;  // Argv[0] is the program's path
  std::string OutPath;            // standard output goes here (truncated)
  std::string ErrPath;            // standard error goes here (truncated)
};

// How a child ended: its exit code, or the signal that killed it.
struct CChildEnd {
  int ExitCode = -1;
  int Signal = 0;
  // 128 + signal for a killed child, as a shell reports it.
  int Status() const { return Signal ? 128 + Signal : ExitCode; }
};

// Starts the child in a process group of its own (a terminal's Ctrl-C reaches
// the batch only, which then stops each run itself); it gets SIGTERM if the
// batch dies. -1 with a message when it cannot start.
pid_t StartChild(const CChildSpec& child, std::string& error);

// Whether the child has ended, without waiting; fills end when it has.
bool ChildEnded(pid_t pid, CChildEnd& end);

// Sends a signal to the child's process group.
void SignalChild(pid_t pid, int signal);

// Runs a short command to its end and returns its output; false with a
// message when it cannot start. Its exit status goes to end.
bool RunToEnd(const std::vector<std::string>& argv, std::string& out, std::string& err,
              CChildEnd& end, std::string& error);

// The last `lines` lines of a file (at most `bytes` from its end).
std::string FileTail(const std::string& path, std::size_t lines = 20, std::size_t bytes = 4096);
