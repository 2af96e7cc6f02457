// How a run ended: what failed (or that nothing did) and the message that
// says so. The program turns it into its exit code (host/app/ExitCode.h);
// the wording of a plug-in's failure is made here, for every front end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

enum class ERunEnd {
  Finished,      // the run went its length
  Usage,         // the command was given wrong
  Refused,       // bad input: a world, a plug-in, a file that would not do
  PluginFailed,  // a plug-in crashed or threw in Step
  PluginExited,  // a plug-in ended the process
  NoRoom,        // a plug-in's log could not grow: the disk is full
  WriteFailed,   // a file of the run could not be written
  Signalled,     // ended by SIGINT, SIGTERM or SIGHUP
  LineFailed,    // a robot's serial line: no reply, a reply that does not parse, a hang-up
};

struct CRunStatus {
  ERunEnd End = ERunEnd::Finished;
  std::string Message;  // for the user, without the program's name; empty when finished
  int Signal = 0;       // with Signalled

  bool Ok() const { return End == ERunEnd::Finished; }
  // Takes `other` into this one: a signal outweighs a failure, which
  // outweighs a finished run; of two failures the first is kept.
  void Add(const CRunStatus& other);

  static CRunStatus Failure(ERunEnd end, std::string message);
  static CRunStatus EndSignal(int signal);
};

// The one wording of a plug-in's failure: "robot N's plug-in PATH WHAT in
// Step at tick T", or "a plug-in WHAT" when no robot's plug-in was in a call
// (robot < 0).
std::string PluginFaultText(std::ptrdiff_t robot, const std::string& plugin,
                            const std::string& what, std::uint64_t tick);
