#include "Genome.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <new>

#include "Random.h"

namespace {

// A gap of 1 only ever steps by 0 and a gap of 0 has no step at all: both
// would never leave the first position, so they act as the smallest gap
// that advances.
int AdvancingGap(int gap) { return gap < 2 ? 2 : gap; }

// Truncates toward zero into an int, saturating instead of overflowing.
int TruncateToInt(double value) {
  if (std::isnan(value)) return 0;
  if (value >= 2147483647.0) return std::numeric_limits<int>::max();
  if (value <= -2147483648.0) return std::numeric_limits<int>::min();
  return static_cast<int>(value);
}

void SetBits(unsigned char* mask, int from, int to) {
  for (int p = from; p < to; ++p) mask[p / 8] |= static_cast<unsigned char>(1u << (p % 8));
}

}  // namespace

void CGenome::CopyFrom(CGenome& source) {
  unsigned char* to = GetData();
  const unsigned char* from = source.GetData();
  const int size = GetSizeInBytes();
  if (to == nullptr || from == nullptr || size == 0) return;
  // Never read past a smaller source.
  const int sourceSize = source.GetSizeInBytes();
  std::memcpy(to, from, static_cast<std::size_t>(size < sourceSize ? size : sourceSize));
}

void CGenome::Mutate(int gap) {
  unsigned char* data = GetData();
  const int bits = 8 * GetSizeInBytes();
  if (gap < 1 || data == nullptr || bits <= 0) return;
  gap = AdvancingGap(gap);
  int p = Random->Next() % gap;
  while (p < bits) {
    data[p / 8] ^= static_cast<unsigned char>(1u << (p % 8));
    p = p + Random->Next() % gap;
  }
}

void CGenome::MutateWithRate(double rate) {
  if (rate > 0.0) {
    Mutate(TruncateToInt(2.0 / rate));
  } else {
    Mutate(0);
  }
}

void CGenome::Crossover(CGenome& other, int gap) {
  unsigned char* mine = GetData();
  unsigned char* theirs = other.GetData();
  if (mine == nullptr || theirs == nullptr) return;
  const int size = GetSizeInBytes();
  const int otherSize = other.GetSizeInBytes();
  const int bytes = size < otherSize ? size : otherSize;
  const int bits = 8 * size;
  gap = AdvancingGap(gap);

  unsigned char* mask = new (std::nothrow) unsigned char[size > 0 ? size : 1]();
  if (mask == nullptr) return;
  // Segment s runs from the previous cut point (or 0) up to the next; odd
  // segments are masked, that is, kept in place.
  int segmentStart = 0;
  int segment = 0;
  int cut = Random->Next() % gap;
  while (cut < bits) {
    if (segment % 2 == 1) SetBits(mask, segmentStart, cut);
    segmentStart = cut;
    ++segment;
    cut = cut + Random->Next() % gap;
  }
  if (segment % 2 == 1) SetBits(mask, segmentStart, bits);

  for (int b = 0; b < bytes; ++b) {
    const unsigned char m = mask[b];
    const unsigned char oldMine = mine[b];
    mine[b] = static_cast<unsigned char>((m & oldMine) | (~m & theirs[b]));
    theirs[b] = static_cast<unsigned char>((m & theirs[b]) | (~m & oldMine));
  }
  delete[] mask;
}

void CGenome::CrossoverWithRate(CGenome& other, double rate) {
  const int bits = 8 * GetSizeInBytes();
  Crossover(other, TruncateToInt(bits * (1.0 - rate)));
}
