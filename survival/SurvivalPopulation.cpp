/*
 * Keeps the current individuals and their offspring in two pools and breeds one from the other.
 * NextGeneration is the full cycle: roulette picks parents, children go to the offspring pool,
 * some of them replace the lowest ranks, and both pools mutate. It relies on ranks already set by
 * RankAll, which in turn needs the fitness values. Before Init, Size is -1, so index checks fail
 * and the loops over the population do nothing.
 */
#include "SurvivalPopulation.h"

namespace {

// 1/32767 as the roulette threshold is scaled, in single precision.
constexpr float kInvMaxDraw = 1.0f / 32767.0f;
// Crossover points run 0 .. 20.
constexpr double kCrossoverSpan = 20.0;

}  // namespace

CSurvivalPopulation::CSurvivalPopulation(CSurvivalRandom& random) : Random(&random) {
  // Each of the default individuals of both pools reseeds on creation.
  for (int i = 0; i < 2 * kCapacity; ++i) Random->Reseed();
}

bool CSurvivalPopulation::Init(int size, int length, int width) {
  if (size < 2 || size > kCapacity || length < 1 || length > CSurvivalIndividual::kMaxLength ||
      width < 1 || width > length) {
    return false;
  }
  Size = size;
  GenomeLength = length;
  GeneWidth = width;
  for (auto* pool : {&Individuals, &Offspring}) {
    for (int i = 0; i < size; ++i) {
      (*pool)[i].SetLength(length);
      (*pool)[i].Fill('0');
      (*pool)[i].SetGeneWidth(width);
    }
  }
  return true;
}

bool CSurvivalPopulation::RandomizeAll() {
  // Offspring keep their genomes until a crossover writes them.
  for (int i = 0; i < Size; ++i) Individuals[i].Randomize(*Random);
  return true;
}

CSurvivalIndividual CSurvivalPopulation::GetIndividual(int i) {
  // Building this default individual also reseeds the generator, so even a lookup that misses
  // changes later draws.
  if (!Inside(i)) return CSurvivalIndividual(*Random);
  return Individuals[i];
}

CSurvivalIndividual CSurvivalPopulation::GetChild(int i) {
  if (!Inside(i)) return CSurvivalIndividual(*Random);
  return Offspring[i];
}

CSurvivalIndividual* CSurvivalPopulation::IndividualAt(int i) {
  return Inside(i) ? &Individuals[i] : nullptr;
}

const CSurvivalIndividual* CSurvivalPopulation::IndividualAt(int i) const {
  return Inside(i) ? &Individuals[i] : nullptr;
}

bool CSurvivalPopulation::SetIndividual(int i, const CSurvivalIndividual& ind) {
  if (ind.GetLength() != GenomeLength || !Inside(i)) return false;
  Individuals[i].Assign(ind);
  return true;
}

void CSurvivalPopulation::Crossover(int a, int b, int c, int d, int point) {
  // Children may land in any slot of the pool, as the fixed ten pairs need
  // twenty slots even in a smaller population.
  const auto inPool = [](int k) { return k >= 0 && k < kCapacity; };
  if (!Inside(a) || !Inside(b) || !inPool(c) || !inPool(d)) return;
  Individuals[a].Crossover(point, Individuals[b], Offspring[c], Offspring[d]);
}

bool CSurvivalPopulation::MutateIndividuals(float rate) {
  for (int i = 0; i < Size; ++i) Individuals[i].Mutate(Individuals[i], rate, *Random);
  return true;
}

bool CSurvivalPopulation::MutateChildren(float rate) {
  for (int i = 0; i < Size; ++i) Offspring[i].Mutate(Offspring[i], rate, *Random);
  return true;
}

bool CSurvivalPopulation::MutateAll(float rate) {
  // Both passes draw from one generator, so their order affects the resulting genomes.
  MutateChildren(rate);
  MutateIndividuals(rate);
  return true;
}

void CSurvivalPopulation::RankAll() {
  for (int i = 0; i < Size; ++i) {
    const float fitness = Individuals[i].GetFitness();
    int rank = 1;
    for (int j = 0; j < Size; ++j) {
      // Equal fitness shares a rank: 0, 5, 5, 9 rank as 1, 2, 2, 4.
      if (j != i && Individuals[j].GetFitness() < fitness) ++rank;
    }
    Individuals[i].SetRank(rank);
  }
}

int CSurvivalPopulation::SelectByRank() {
  if (Size < 1) return -1;
  float sum = 0.0f;
  for (int i = 0; i < Size; ++i) sum += static_cast<float>(Individuals[i].GetRank());
  Random->Reseed();
  const int draw = Random->Next();
  // The product is formed wider and rounded once to single precision.
  const float threshold = static_cast<float>(static_cast<double>(draw) * static_cast<double>(sum) *
                                             static_cast<double>(kInvMaxDraw));
  float accumulated = 0.0f;
  for (int i = 0; i < Size; ++i) {
    accumulated += static_cast<float>(Individuals[i].GetRank());
    // With ranks 1, 2, 3 the sum is 6. A draw of 10000 gives a threshold near 1.83 and picks index
    // 1; a draw of 20000 gives about 3.66 and picks index 2.
    if (!(accumulated < threshold)) return i;
  }
  // Reached when rounding puts the threshold above the accumulated total.
  return Size - 1;
}

int CSurvivalPopulation::FindWorst() const {
  int worst = -1;
  int lowest = kRankCeiling;
  for (int i = 0; i < Size; ++i) {
    const int rank = Individuals[i].GetRank();
    // Rank 0 marks an individual already replaced in this generation. Among equal ranks the lowest
    // index wins.
    if (rank != 0 && rank < lowest) {
      lowest = rank;
      worst = i;
    }
  }
  return worst;
}

void CSurvivalPopulation::NextGeneration() {
  if (Size < 1) return;
  for (int p = 0; p < kPairs; ++p) {
    // Nothing keeps a and b apart, so an individual can be crossed with itself.
    const int a = SelectByRank();
    const int b = SelectByRank();
    // A draw of 16384 gives point 10; only the top draw, 32767, gives 20.
    const int point = static_cast<int>(kCrossoverSpan * Random->Next() / 32767.0);
    Crossover(a, b, 2 * p, 2 * p + 1, point);
  }
  // Children 0 .. 9, those of the first five pairs, enter the population. With fewer than ten
  // individuals, FindWorst runs out and the remaining turns are skipped.
  for (int j = 0; j < kReplaced; ++j) {
    const int w = FindWorst();
    if (w == -1) continue;
    SetIndividual(w, GetChild(j));
    // Without this the next turn would find the same individual again.
    Individuals[w].SetRank(0);
    Individuals[w].SetFitness(0.0f);
  }
  // Survivors mutate too, so even the best genome may change. The rate -1.0 stands for one
  // expected flip per genome.
  MutateAll(-1.0f);
}

float CSurvivalPopulation::GetFitness(int i) const {
  return Inside(i) ? Individuals[i].GetFitness() : 0.0f;
}

int CSurvivalPopulation::GetRank(int i) const { return Inside(i) ? Individuals[i].GetRank() : 0; }
