/*
 * Keeps the first end signal's number in one flag, which Pending reads.
 */
#include "RunSignals.h"

namespace {

volatile std::sig_atomic_t Asked = 0;

void OnEndSignal(int signal) {
  if (Asked) {  // a second one: end at once
    std::signal(signal, SIG_DFL);
    std::raise(signal);
    return;
  }
  Asked = signal;
}

}  // namespace

// The comma expression clears Asked before the handlers are set up, so a signal arriving right
// after is kept.
CRunSignals::CRunSignals() : Handlers((Asked = 0, OnEndSignal)) {}

CRunSignals::~CRunSignals() { Asked = 0; }

int CRunSignals::Pending() { return Asked; }
