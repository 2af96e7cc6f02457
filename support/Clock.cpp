/*
 * Implements the default clock: time(nullptr) read through one shared, lazily built object.
 */
#include "Clock.h"

#include <ctime>

std::int64_t CClock::Seconds() const { return static_cast<std::int64_t>(std::time(nullptr)); }

CClock& CClock::System() {
  static CClock clock;
  return clock;
}
