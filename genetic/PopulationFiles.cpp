/*
 * Moves genes between a population and individual files by fixed positions: member 0 is the one
 * saved, the last member the one loaded. CopyLastIntoAll then spreads what the last member holds.
 */
#include "PopulationFiles.h"

#include "IndividualFile.h"
#include "RobotPopulation.h"

bool SaveBestIndividual(const CRobotPopulation& population, const std::string& path) {
  CRobotIndividual* best = population.RobotMember(0);
  if (best == nullptr || best->Genome == nullptr) return false;
  return WriteIndividualFile(path, *best->GetWeightGenome());
}

bool LoadIntoLastIndividual(CRobotPopulation& population, const std::string& path) {
  // An empty population gives index -1, for which RobotMember returns null.
  CRobotIndividual* last = population.RobotMember(population.Count - 1);
  if (last == nullptr || last->Genome == nullptr) return false;
  return ReadIndividualFile(path, *last->GetWeightGenome());
}

void CopyLastIntoAll(CRobotPopulation& population) {
  CRobotIndividual* last = population.RobotMember(population.Count - 1);
  if (last == nullptr || last->Genome == nullptr) return;
  const CWeightGenome* source = last->GetWeightGenome();
  for (int m = 0; m < population.Count - 1; ++m) {
    CRobotIndividual* member = population.RobotMember(m);
    if (member == nullptr || member->Genome == nullptr) continue;
    CWeightGenome* target = member->GetWeightGenome();
    // Only genes change: the target's Age, RunsDone and Fitness stay as they were.
    for (int i = 0; i < source->GeneCount; ++i) target->SetGene(i, source->GetGene(i));
  }
}
