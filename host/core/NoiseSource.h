// The host's own random numbers for sensor and motor noise, a stream apart
// from the plug-ins' generators: xoshiro256** seeded through splitmix64 from
// the run's seed, Gaussian draws by Marsaglia and Tsang's ziggurat (128
// layers: one draw, a multiply and a compare nearly every time; exp and log,
// the C library's, only at the layers' edges and in the tail). Against the
// polar method it halves what noise adds to the host's tick (sixteen draws:
// 460 ns down to 225 ns, BM_HostCostPerTickModelled/khepera_noise).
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
  // Uniform in (0, 1), 53 bits.
  double Open();
  // Standard normal: mean 0, sd 1.
  double Gaussian();

 private:
  double Edge(std::int64_t h, int layer);  // the rare draws outside a layer's box

  std::uint64_t S[4] = {};
};
