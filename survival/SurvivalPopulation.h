// The survival plug-in's population: up to 1024 current individuals and a pool
// of offspring, ranked by fitness, bred by rank roulette, crossover and mutation.
#pragma once

#include <array>

#include "SurvivalIndividual.h"
#include "SurvivalRandom.h"

class CSurvivalPopulation {
 public:
  static constexpr int kCapacity = 1024;
  // Pairs bred and individuals replaced per generation, whatever the size.
  static constexpr int kPairs = 10;
  static constexpr int kReplaced = 10;
  // Ranks at or above this never count as the worst.
  static constexpr int kRankCeiling = 10000;

  // Draws from random, which must outlive the population. Creating the
  // 2 x 1024 default individuals reseeds it once per individual.
  explicit CSurvivalPopulation(CSurvivalRandom& random);
  virtual ~CSurvivalPopulation() = default;
  CSurvivalPopulation(const CSurvivalPopulation&) = delete;
  CSurvivalPopulation& operator=(const CSurvivalPopulation&) = delete;

  // Size 2 .. 1024, genome length 1 .. kMaxLength, gene width 1 .. length;
  // fills both pools' first size slots with '0' genomes. False changes nothing.
  bool Init(int size, int length, int width);
  bool RandomizeAll();

  // Copies; an index outside the population gives a default individual.
  CSurvivalIndividual GetIndividual(int i);
  CSurvivalIndividual GetChild(int i);
  // Current individual i in place, or null outside the population.
  CSurvivalIndividual* IndividualAt(int i);
  const CSurvivalIndividual* IndividualAt(int i) const;
  // Current individual i takes ind's genome; false when ind's length is not
  // the population's genome length or i is outside the population.
  bool SetIndividual(int i, const CSurvivalIndividual& ind);

  // Current a crosses with current b; the children go to offspring c and d.
  void Crossover(int a, int b, int c, int d, int point);
  bool MutateIndividuals(float rate);
  bool MutateChildren(float rate);
  bool MutateAll(float rate);

  // rank(i) = 1 + the number of individuals with a lower fitness.
  void RankAll();
  // Roulette-wheel choice weighted by rank; -1 before Init.
  int SelectByRank();
  // Index of the lowest rank that is neither 0 nor above the ceiling, or -1.
  int FindWorst() const;
  // Breeding of ten pairs, replacement of the ten worst, mutation of all.
  void NextGeneration();

  int GetSize() const { return Size; }
  int GetGenomeLength() const { return GenomeLength; }
  int GetGeneWidth() const { return GeneWidth; }
  // Fitness and rank of current individual i; 0 outside the population.
  float GetFitness(int i) const;
  int GetRank(int i) const;

 private:
  bool Inside(int i) const { return i >= 0 && i < Size; }

  std::array<CSurvivalIndividual, kCapacity> Individuals;
  std::array<CSurvivalIndividual, kCapacity> Offspring;
  int Size = -1;
  int GenomeLength = -1;
  int GeneWidth = -1;
  CSurvivalRandom* Random;
};
