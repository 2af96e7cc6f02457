// The host's own random numbers for sensor and motor noise, a stream apart
// from the plug-ins' generators: xoshiro256** seeded through splitmix64 from
// the run's seed, Gaussian draws by the polar method (no trigonometry, so
// the same bits on any machine with IEEE doubles and a correctly rounded
// sqrt; log is the C library's).
#pragma once

#include <cstdint>

class CNoiseSource {
 public:
  explicit CNoiseSource(std::uint64_t seed = 1) { Seed(seed); }

  // Restarts the stream; the same seed gives the same draws.
  void Seed(std::uint64_t seed);
  std::uint64_t Next();
  // Uniform in (-1, 1), 53 bits.
  double Signed();
  // Standard normal: mean 0, sd 1. Draws come in pairs; the second is kept
  // for the next call.
  double Gaussian();

 private:
  std::uint64_t S[4] = {};
  bool HasSpare = false;
  double Spare = 0.0;
};
