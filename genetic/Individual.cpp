/*
 * Ties a genome's lifetime to its individual and keeps the counters that ranking and scheduling
 * read.
 */
#include "Individual.h"

void CIndividual::Init() {
  Genome = CreateGenome();
  ResetStats();
}

CIndividual::~CIndividual() { delete Genome; }

void CIndividual::ResetStats() {
  Age = 0;
  RunsDone = 0;
}

void CIndividual::Reset() {
  ResetStats();
  if (Genome != nullptr) Genome->Randomize();
}

void CIndividual::EndRun() { RunsDone += 1; }
