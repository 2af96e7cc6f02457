// SIGINT (Ctrl-C), SIGTERM (what `timeout` and `kill` send) and SIGHUP (a
// closed terminal) handed to one handler while a CEndSignals exists, so that
// a command can end its work in order; the previous handling comes back after.
#pragma once

#include <csignal>
#include <functional>
#include <thread>

class CEndSignals {
 public:
  explicit CEndSignals(void (*handler)(int));
  ~CEndSignals();
  CEndSignals(const CEndSignals&) = delete;
  CEndSignals& operator=(const CEndSignals&) = delete;

 private:
  static constexpr int kSignals[3] = {SIGINT, SIGTERM, SIGHUP};
  struct sigaction Previous[3];
};

// A thread that takes no signals, so that they always reach the threads that
// handle them (the run's own, which ends the run in order).
std::thread ThreadWithoutSignals(std::function<void()> work);
