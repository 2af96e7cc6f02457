// A run's end signals: while a CRunSignals exists, SIGINT, SIGTERM and
// SIGHUP ask the run to end after its tick (its files still written); a
// second one ends the process at once, as the signal would.
#pragma once

#include "EndSignals.h"

class CRunSignals {
 public:
  CRunSignals();
  ~CRunSignals();
  CRunSignals(const CRunSignals&) = delete;
  CRunSignals& operator=(const CRunSignals&) = delete;

  // The signal that asked the run to end, 0 for none.
  static int Pending();

 private:
  CEndSignals Handlers;
};
