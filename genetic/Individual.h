// A candidate controller: owns one genome and counts its age and runs.
#pragma once

#include "Genome.h"

class CIndividual {
 public:
  CIndividual() = default;
  CIndividual(const CIndividual&) = delete;
  CIndividual& operator=(const CIndividual&) = delete;

  // Creates the genome (random genes), then resets the statistics.
  virtual void Init();
  virtual ~CIndividual();
  virtual CGenome* CreateGenome() = 0;
  virtual void ResetStats();
  // ResetStats, then new random genes.
  virtual void Reset();
  virtual double GetFitness() = 0;
  virtual void BeginRun() {}
  virtual void EndRun();

  CGenome* Genome = nullptr;
  int Age = 0;       // generation boundaries survived
  int RunsDone = 0;  // runs completed since the last ResetStats
};
