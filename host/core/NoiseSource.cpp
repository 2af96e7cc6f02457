#include "NoiseSource.h"

#include <cmath>

namespace {

std::uint64_t SplitMix(std::uint64_t& x) {
  std::uint64_t z = (x += 0x9e3779b97f4a7c15ull);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
  return z ^ (z >> 31);
}

std::uint64_t Rotl(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

// Sets this stream apart from any other use of the same seed.
constexpr std::uint64_t kStream = 0x6e6f697365ull;  // "noise"

}  // namespace

void CNoiseSource::Seed(std::uint64_t seed) {
  std::uint64_t x = seed ^ kStream;
  for (std::uint64_t& s : S) s = SplitMix(x);
  HasSpare = false;
  Spare = 0.0;
}

std::uint64_t CNoiseSource::Next() {
  const std::uint64_t result = Rotl(S[1] * 5, 7) * 9;
  const std::uint64_t t = S[1] << 17;
  S[2] ^= S[0];
  S[3] ^= S[1];
  S[1] ^= S[2];
  S[0] ^= S[3];
  S[2] ^= t;
  S[3] = Rotl(S[3], 45);
  return result;
}

double CNoiseSource::Signed() {
  // 53 bits in [0, 1), then to (-1, 1) with 0 never reached twice over.
  const double u = static_cast<double>(Next() >> 11) * 0x1.0p-53;
  return 2.0 * u - 1.0;
}

double CNoiseSource::Gaussian() {
  if (HasSpare) {
    HasSpare = false;
    return Spare;
  }
  double u = 0.0, v = 0.0, s = 0.0;
  do {
    u = Signed();
    v = Signed();
    s = u * u + v * v;
  } while (s >= 1.0 || s == 0.0);
  const double f = std::sqrt(-2.0 * std::log(s) / s);
  Spare = v * f;
  HasSpare = true;
  return u * f;
}
