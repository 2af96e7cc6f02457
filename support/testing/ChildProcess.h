// Runs a program as a child process with its standard output and error
// captured while it runs, for tests and benchmarks that drive a built program
// and talk to it meanwhile (RunProgram runs one to its end).
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

class CChildProcess {
 public:
  CChildProcess() = default;
  ~CChildProcess();
  CChildProcess(const CChildProcess&) = delete;
  CChildProcess& operator=(const CChildProcess&) = delete;

  // Starts program with the arguments (argv[0] is the program).
  bool Start(const std::string& program, const std::vector<std::string>& arguments);
  bool Running();
  // Waits for the exit; false on timeout (the child then keeps running).
  bool Wait(std::chrono::milliseconds timeout);
  // Ends the child with a signal and collects it.
  void Kill(int signal);

  pid_t Pid() const { return Child; }
  // Exit code, or -1 when the child ended by a signal.
  int ExitCode() const { return Code; }
  int TermSignal() const { return Signal; }
  // Everything the child wrote to standard output and error until now.
  const std::string& Output();
  const std::string& Errors();
  // CPU seconds the child used (user + system), valid after it was collected.
  double CpuSeconds() const { return Cpu; }

 private:
  void Collect(int status, double cpu);
  void Drain();

  pid_t Child = -1;
  int OutPipe = -1;
  int ErrPipe = -1;
  int Code = -1;
  int Signal = 0;
  double Cpu = 0.0;
  std::string Out;
  std::string Err;
};
