// The population: chooses who runs next and, once everyone has had their
// runs, ranks the members (fitness, with ageing) and breeds in place the next
// generation of n parents, n(n-1) crossover children and n mutants.
#pragma once

#include <string>

#include "Individual.h"

class CPopulation {
 public:
  CPopulation() = default;
  CPopulation(const CPopulation&) = delete;
  CPopulation& operator=(const CPopulation&) = delete;

  // Deletes every member.
  virtual ~CPopulation();
  virtual CIndividual* CreateIndividual() = 0;

  // Creates individuals * (individuals + 1) members and stores the parameters.
  void Init(int individuals, int runs, int maxRuntime, int maxAge, double crossoverRate,
            double mutationsRate, double crossoverMutationsRate);
  // Moves Current to the next member that needs a run; breeds a new
  // generation when a second pass finds none.
  void NextIndividual();
  bool IsGenerationCompleted() const { return GenerationCompleted; }
  // Ranks, computes the statistics, resizes, logs and ages, breeds.
  void NewGeneration();
  // Grows or shrinks to Individuals parents now rather than at the next
  // generation, by the same rules (a size that can't be had is not taken).
  void ApplySize() { Resize(); }
  // Ranking order: negative when a ranks before b. Expired members (Age at or
  // above MaxAge) rank after the others; then the higher fitness first.
  int CompareIndividuals(CIndividual* a, CIndividual* b) const;
  // Sorts Members into ranked order.
  void Rank();
  // Fills the five statistics from the ranked members.
  void ComputeStatistics();

  // The member at index, or null for an index outside 0 to Count - 1.
  CIndividual* Member(int index) const;

  CIndividual** Members = nullptr;
  int Count = 0;
  int Current = 0;
  int Parents = 0;
  int Tick = 0;
  double Average = 0.0;
  double SDev = 0.0;
  double BetterHalfAverage = 0.0;
  double BetterHalfSDev = 0.0;
  double Max = 0.0;
  int Individuals = 4;
  int MaxRuntime = 1500;
  int Runs = 1;
  int MaxAge = 3;
  double CrossoverRate = 0.5;
  double MutationsRate = 0.02;
  double CrossoverMutationsRate = 0.002;
  bool GenerationCompleted = false;
  int Generation = 0;
  // The folder the fitness list is written into; empty: the current directory.
  std::string Folder;

 private:
  void Resize();
  void LogAndAge();
  void Breed();
  void DeleteMembers();
};
