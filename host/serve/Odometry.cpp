/*
 * Turns wheel speeds into whole encoder counts and carries each wheel's remainder to the next
 * tick.
 */
#include "Odometry.h"

#include <cmath>
#include <cstdint>

void COdometry::Advance(CRegisterBlock& r, int ms) {
  if (r.Mode != MODE_SPEED && r.Mode != MODE_POSITION) return;
  for (int w = 0; w < 2; ++w) {
    // Speed 3 over 25 ms gives 7.5: the counter moves 7 and 0.5 waits, so the next such tick moves
    // 8.
    const double counts = r.Speed[w] * (ms / 10.0) + Fraction[w];
    const double whole = std::trunc(counts);
    Fraction[w] = counts - whole;
    std::int64_t next =
        static_cast<std::int64_t>(r.PositionCounter[w]) + static_cast<std::int64_t>(whole);
    if (r.Mode == MODE_POSITION) {
      const std::int64_t target = r.PositionTarget[w];
      const std::int64_t before = r.PositionCounter[w];
      // A counter already at its target stays there whichever way the wheel turns.
      if ((before <= target && next > target) || (before >= target && next < target)) {
        next = target;
        Fraction[w] = 0.0;
      }
    }
    // The counters wrap as a 32-bit register does.
    r.PositionCounter[w] = static_cast<std::int32_t>(static_cast<std::uint32_t>(next));
  }
}
