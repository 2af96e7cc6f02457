#include "EndSignals.h"

CEndSignals::CEndSignals(void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  for (int i = 0; i < 3; ++i) ::sigaction(kSignals[i], &action, &Previous[i]);
}

CEndSignals::~CEndSignals() {
  for (int i = 0; i < 3; ++i) ::sigaction(kSignals[i], &Previous[i], nullptr);
}
