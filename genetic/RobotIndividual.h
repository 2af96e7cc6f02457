// An individual that drives the robot: loads its genes into the shared
// network and scores a run by forward travel, time alive and farthest reach.
#pragma once

#include "Individual.h"
#include "RecurrentNet.h"
#include "WeightGenome.h"

class CRandom;

class CRobotIndividual : public CIndividual {
 public:
  // Fitness of an individual that has not been evaluated.
  static constexpr double kUnevaluated = -1e10;

  // net and random belong to the plug-in object and outlive the individual.
  CRobotIndividual(CRecurrentNet* net, CRandom& random) : Net(net), Random(&random) {}

  CGenome* CreateGenome() override;
  void ResetStats() override;
  double GetFitness() override { return Fitness; }
  void BeginRun() override;
  void EndRun() override;
  // One recorded tick: distance from the origin and forward speed.
  void RecordTick(double distance, double speed);

  // The genome as its concrete type (every genome here is one).
  CWeightGenome* GetWeightGenome() { return static_cast<CWeightGenome*>(Genome); }

  double Fitness = kUnevaluated;
  double PathSum = 0.0;
  double BackSum = 0.0;
  double MaxDistance = 0.0;
  double TimeAlive = 0.0;
  CRecurrentNet* Net;
  CRandom* Random;
};
