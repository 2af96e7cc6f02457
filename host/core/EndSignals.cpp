#include "EndSignals.h"

#include <pthread.h>

CEndSignals::CEndSignals(void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  for (int i = 0; i < 3; ++i) ::sigaction(kSignals[i], &action, &Previous[i]);
}

CEndSignals::~CEndSignals() {
  for (int i = 0; i < 3; ++i) ::sigaction(kSignals[i], &Previous[i], nullptr);
}

std::thread ThreadWithoutSignals(std::function<void()> work) {
  // The new thread starts with the mask of the one that makes it.
  sigset_t all, previous;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &previous);
  std::thread thread(std::move(work));
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  return thread;
}
