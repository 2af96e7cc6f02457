/*
 * Keeps a network's weights as Gray-coded bytes that bit operators can change, and owns that
 * buffer. Allocate sizes it and has Randomize fill it; SetGene takes a value through ToFixedPoint
 * to an integer and its Gray code, and GetGene goes back through GrayDecode. Neighbouring integers
 * differ in one stored bit.
 */
#include "WeightGenome.h"

#include <cmath>
#include <cstdint>
#include <new>

#include "Random.h"

namespace {

constexpr double kGeneScale = 16777216.0;            // 2^24
constexpr double kGeneStep = 5.960464477539063e-08;  // 2^-24

// Each result bit is the XOR of the Gray bits from its place upward, gathered by doubling shifts:
// 6 becomes 5, then 4, and 4 ^ (4 >> 1) is 6 again.
std::uint32_t GrayDecode(std::uint32_t gray) {
  std::uint32_t b = gray;
  b ^= b >> 1;
  b ^= b >> 2;
  b ^= b >> 4;
  b ^= b >> 8;
  b ^= b >> 16;
  return b;
}

std::int32_t ToFixedPoint(double value) {
  const double scaled = value * kGeneScale;
  // NaN compares false with both limits and would reach the cast, which is undefined for it.
  if (std::isnan(scaled)) return 0;
  if (scaled >= 2147483647.0) return 2147483647;
  if (scaled <= -2147483648.0) return -2147483647 - 1;
  return static_cast<std::int32_t>(scaled);
}

}  // namespace

CWeightGenome::~CWeightGenome() { delete[] Data; }

// With the rest of the top byte clear, decoding copies the sign into it, so it reads 0x00 or 0xFF.
void CWeightGenome::Randomize() {
  const int size = GetSizeInBytes();
  if (Data == nullptr) return;
  for (int b = 0; b < size; ++b) {
    unsigned char byte = static_cast<unsigned char>(Random->Next() & 0xFF);
    // The top byte keeps only its sign: genes start in [-1, 1).
    if (b % 4 == 0) byte &= 0x80;
    Data[b] = byte;
  }
}

// The old genes are lost even when this fails. A count of 0 succeeds with an empty genome; a
// negative one fails.
bool CWeightGenome::Allocate(int geneCount) {
  delete[] Data;
  Data = nullptr;
  GeneCount = 0;
  if (geneCount <= 0) return geneCount == 0;
  Data = new (std::nothrow) unsigned char[4 * static_cast<std::size_t>(geneCount)];
  if (Data == nullptr) return false;
  GeneCount = geneCount;
  Randomize();
  return true;
}

double CWeightGenome::GetGene(int i) const {
  if (i < 0 || i >= GeneCount || Data == nullptr) return 0.0;
  const unsigned char* g = Data + 4 * i;
  const std::uint32_t gray = (std::uint32_t{g[0]} << 24) | (std::uint32_t{g[1]} << 16) |
                             (std::uint32_t{g[2]} << 8) | std::uint32_t{g[3]};
  const std::int32_t n = static_cast<std::int32_t>(GrayDecode(gray));
  return n * kGeneStep;
}

void CWeightGenome::SetGene(int i, double value) {
  if (i < 0 || i >= GeneCount || Data == nullptr) return;
  const std::uint32_t n = static_cast<std::uint32_t>(ToFixedPoint(value));
  // For 1.0, n is 0x01000000 and the stored bytes are 01 80 00 00.
  const std::uint32_t gray = n ^ (n >> 1);
  unsigned char* g = Data + 4 * i;
  g[0] = static_cast<unsigned char>(gray >> 24);
  g[1] = static_cast<unsigned char>(gray >> 16);
  g[2] = static_cast<unsigned char>(gray >> 8);
  g[3] = static_cast<unsigned char>(gray);
}
