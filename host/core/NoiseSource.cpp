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

double CNoiseSource::Open() { return (static_cast<double>(Next() >> 11) + 0.5) * 0x1.0p-53; }

namespace {

// The ziggurat's 128 layers of equal area under exp(-x^2 / 2): K the
// bounds for the quick accept (|h| < K[i]), W the widths over 2^31, F the
// density at each layer's edge.
struct CZiggurat {
  static constexpr double kR = 3.442619855899;  // where the tail begins
  std::uint32_t K[128];
  double W[128], F[128];
  CZiggurat() {
    const double m = 2147483648.0, v = 9.91256303526217e-3;
    double d = kR, t = d;
    const double q = v / std::exp(-0.5 * d * d);
    K[0] = static_cast<std::uint32_t>(d / q * m);
    K[1] = 0;
    W[0] = q / m;
    W[127] = d / m;
    F[0] = 1.0;
    F[127] = std::exp(-0.5 * d * d);
    for (int i = 126; i >= 1; --i) {
      d = std::sqrt(-2.0 * std::log(v / d + std::exp(-0.5 * d * d)));
      K[i + 1] = static_cast<std::uint32_t>(d / t * m);
      t = d;
      F[i] = std::exp(-0.5 * d * d);
      W[i] = d / m;
    }
  }
};

const CZiggurat& Ziggurat() {
  static const CZiggurat kTable;
  return kTable;
}

std::uint64_t Magnitude(std::int64_t h) { return static_cast<std::uint64_t>(h < 0 ? -h : h); }

}  // namespace

double CNoiseSource::Gaussian() {
  const CZiggurat& z = Ziggurat();
  // A signed 32-bit draw: its low 7 bits pick the layer.
  const auto h = static_cast<std::int64_t>(static_cast<std::int32_t>(Next() >> 32));
  const int layer = static_cast<int>(h & 127);
  if (Magnitude(h) < z.K[layer]) return static_cast<double>(h) * z.W[layer];
  return Edge(h, layer);
}

double CNoiseSource::Edge(std::int64_t h, int layer) {
  const CZiggurat& z = Ziggurat();
  for (;;) {
    const double x = static_cast<double>(h) * z.W[layer];
    if (layer == 0) {
      // The tail beyond kR.
      double tx = 0.0, ty = 0.0;
      do {
        tx = -std::log(Open()) / CZiggurat::kR;
        ty = -std::log(Open());
      } while (ty + ty < tx * tx);
      return h > 0 ? CZiggurat::kR + tx : -CZiggurat::kR - tx;
    }
    if (z.F[layer] + Open() * (z.F[layer - 1] - z.F[layer]) < std::exp(-0.5 * x * x)) return x;
    h = static_cast<std::int64_t>(static_cast<std::int32_t>(Next() >> 32));
    layer = static_cast<int>(h & 127);
    if (Magnitude(h) < z.K[layer]) return static_cast<double>(h) * z.W[layer];
  }
}
