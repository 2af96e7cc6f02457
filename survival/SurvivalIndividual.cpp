/*
 * Builds, mutates, crosses and decodes genomes kept as strings of '0' and '1'. Length is the size
 * the next build will use, while Genome holds the characters that exist now, so after SetLength
 * the two can differ until Randomize or Fill rebuilds the string. The building methods refuse an
 * oversized Length before they touch a genome. GetGene and GetChar go by the string's real size
 * instead, so a mismatch gives missing bits or '?' and never a read out of bounds.
 */
#include "SurvivalIndividual.h"

#include <algorithm>

namespace {

// 1/32767 as the draws are scaled, in single precision.
constexpr float kInvMaxDraw = 1.0f / 32767.0f;

// Negative lengths pass this test; Characters then turns them into an empty genome.
bool BuildableLength(int length) { return length <= CSurvivalIndividual::kMaxLength; }

int Characters(int length) { return std::max(0, length); }

}  // namespace

CSurvivalIndividual::CSurvivalIndividual(CSurvivalRandom& random) { random.Reseed(); }

bool CSurvivalIndividual::SetLength(int length) {
  Length = length;
  return true;
}

bool CSurvivalIndividual::SetGeneWidth(int width) {
  GeneWidth = width;
  return true;
}

bool CSurvivalIndividual::Randomize(CSurvivalRandom& random) {
  if (!BuildableLength(Length)) return false;
  std::string genome(static_cast<std::size_t>(Characters(Length)), '0');
  for (char& c : genome) c = random.Next() < kOneBelow ? '1' : '0';
  Genome = std::move(genome);
  return true;
}

bool CSurvivalIndividual::Fill(char c) {
  if (!BuildableLength(Length)) return false;
  Genome.assign(static_cast<std::size_t>(Characters(Length)), c);
  return true;
}

char CSurvivalIndividual::Flip(char c) {
  if (c == '0') return '1';
  if (c == '1') return '0';
  return '?';
}

bool CSurvivalIndividual::Mutate(CSurvivalIndividual& target, float rate,
                                 CSurvivalRandom& random) const {
  if (!BuildableLength(Length)) return false;
  const int length = Length;
  // For 320 characters the rate is 0.003125: draw 102 scales to about 0.00311 and flips, draw 103
  // to about 0.00314 and does not. A length of 0 gives infinity here, which no character ever
  // meets.
  if (rate == -1.0f) rate = 1.0f / static_cast<float>(length);
  random.Reseed();
  // Work from a copy: target may be this individual.
  const std::string source = Genome;
  std::string mutated(static_cast<std::size_t>(Characters(length)), '?');
  for (int i = 0; i < length; ++i) {
    const char c = i < static_cast<int>(source.size()) ? source[i] : '?';
    const int draw = random.Next();
    // The comparison is strict, so a rate of 0.0 flips nothing even on a draw of 0.
    mutated[i] = static_cast<float>(draw) * kInvMaxDraw < rate ? Flip(c) : c;
  }
  target.Length = length;
  target.Genome = std::move(mutated);
  return true;
}

int CSurvivalIndividual::GetGene(int g) const {
  if (g < 1 || GeneWidth < 1) return 0;
  // With width 16, gene 2 covers characters 16 .. 31. The wider type keeps the product from
  // overflowing for large g.
  const long long first = static_cast<long long>(g - 1) * GeneWidth;
  const long long end = std::min(first + GeneWidth, static_cast<long long>(Genome.size()));
  unsigned value = 0;
  // A gene cut short by the end of the genome is not padded: "101" read with width 4 gives 5, not
  // 10.
  for (long long i = first; i < end; ++i) value = (value << 1) | (Genome[i] == '1' ? 1u : 0u);
  return static_cast<int>(value);
}

// With k = point - 1 (0 for point 0), child 1 takes characters 0 .. k-1 from
// this individual and the rest from other; child 2 is the mirror image. Both
// genomes are built before either child is written, so a child may be a parent.
bool CSurvivalIndividual::Crossover(int point, const CSurvivalIndividual& other,
                                    CSurvivalIndividual& child1,
                                    CSurvivalIndividual& child2) const {
  const int length = Length;
  if (!BuildableLength(length)) return false;
  // Point 5 gives k = 4. Points 0 and 1 both give 0, making child 1 all other's characters; a
  // point beyond the length is clamped, making it all this one's.
  const int k = std::clamp(point == 0 ? 0 : point - 1, 0, Characters(length));
  std::string first(static_cast<std::size_t>(Characters(length)), '?');
  std::string second = first;
  for (int i = 0; i < length; ++i) {
    first[i] = i < k ? GetChar(i) : other.GetChar(i);
    second[i] = i < k ? other.GetChar(i) : GetChar(i);
  }
  child1.Length = length;
  child1.Genome = std::move(first);
  child2.Length = length;
  child2.Genome = std::move(second);
  return true;
}

CSurvivalIndividual CSurvivalIndividual::Assign(const CSurvivalIndividual& other) {
  Length = other.Length;
  Genome = other.Genome;
  return *this;
}

bool CSurvivalIndividual::SetChar(int index, char c) {
  if (index < 0 || index >= static_cast<int>(Genome.size())) return false;
  Genome[index] = c;
  return true;
}

char CSurvivalIndividual::GetChar(int index) const {
  if (index < 0 || index >= static_cast<int>(Genome.size())) return '?';
  return Genome[index];
}
