/*
 * Divides one wheel's distance to go by the other's, so both wheels should reach their targets at
 * about the same time; it only reads the block.
 */
#include "PositionRule.h"

#include <algorithm>
#include <limits>

namespace {

std::int32_t Saturate(std::int64_t v) {
  // Only a maximum speed of -2147483648 negated leaves the 32-bit range.
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(
      v, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

std::int64_t Magnitude(std::int64_t v) { return v < 0 ? -v : v; }

}  // namespace

CWheelSpeeds PositionSpeeds(const CRegisterBlock& r) {
  if (r.PositionCounter[0] == r.PositionTarget[0] && r.PositionCounter[1] == r.PositionTarget[1])
    return {0, 0};
  const std::int64_t dl = std::int64_t{r.PositionTarget[0]} - r.PositionCounter[0];
  const std::int64_t dr = std::int64_t{r.PositionTarget[1]} - r.PositionCounter[1];
  // A tie falls through to the right wheel. Both distances being 0 was answered above, so neither
  // branch divides by 0: with 100 and 50 to go at 60, the right wheel gets (60 x 50) / 100 = 30.
  if (Magnitude(dl) > Magnitude(dr)) {
    const std::int64_t left = dl >= 0 ? std::int64_t{r.MaxSpeed[0]} : -std::int64_t{r.MaxSpeed[0]};
    return {Saturate(left), Saturate((left * dr) / dl)};
  }
  const std::int64_t right = dr >= 0 ? std::int64_t{r.MaxSpeed[1]} : -std::int64_t{r.MaxSpeed[1]};
  return {Saturate((right * dl) / dr), Saturate(right)};
}
