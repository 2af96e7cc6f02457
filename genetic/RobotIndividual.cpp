/*
 * Scores an individual's runs on the shared network. BeginRun must come first, as it clears the
 * sums and loads this individual's genes as weights. RecordTick then adds up each tick, and EndRun
 * turns the sums into fitness.
 */
#include "RobotIndividual.h"

#include <cmath>
#include <new>

CGenome* CRobotIndividual::CreateGenome() {
  CWeightGenome* genome = new (std::nothrow) CWeightGenome(*Random);
  if (genome != nullptr) genome->Allocate(Net != nullptr ? Net->WeightCount : 0);
  return genome;
}

void CRobotIndividual::ResetStats() {
  Fitness = kUnevaluated;
  CIndividual::ResetStats();
}

void CRobotIndividual::BeginRun() {
  PathSum = 0.0;
  BackSum = 0.0;
  MaxDistance = 0.0;
  TimeAlive = 0.0;
  if (Net == nullptr || Net->Weights == nullptr || Genome == nullptr) return;
  const CWeightGenome* genome = GetWeightGenome();
  for (int i = 0; i < Net->WeightCount; ++i) Net->Weights[i] = genome->GetGene(i);
}

void CRobotIndividual::RecordTick(double distance, double speed) {
  TimeAlive += 0.001;
  PathSum += std::fabs(speed);
  if (speed < 0) BackSum += -speed;
  if (distance > MaxDistance) MaxDistance = distance;
}

void CRobotIndividual::EndRun() {
  const double f = (PathSum - BackSum) * (TimeAlive + 1.0) * MaxDistance;
  // Raises RunsDone first, so n includes this run.
  CIndividual::EndRun();
  const int n = RunsDone;
  if (n > 1) {
    // Running mean: Fitness 10 and a second run of 16 give (1 * 10 + 16) / 2 = 13.
    Fitness = ((n - 1) * Fitness + f) / n;
  } else {
    Fitness = f;
  }
}
