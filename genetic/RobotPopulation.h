// The population of robot individuals, all driving the plug-in's one network
// and drawing from the plug-in's one generator.
#pragma once

#include "Population.h"
#include "RecurrentNet.h"
#include "RobotIndividual.h"

class CRandom;

class CRobotPopulation : public CPopulation {
 public:
  // Set Net before Init; random belongs to the plug-in object.
  explicit CRobotPopulation(CRandom& random) : Random(&random) {}
  ~CRobotPopulation() override = default;

  CIndividual* CreateIndividual() override;

  // The member at index as a robot individual, or null out of range.
  CRobotIndividual* RobotMember(int index) const {
    return static_cast<CRobotIndividual*>(Member(index));
  }

  CRecurrentNet* Net = nullptr;
  CRandom* Random;
};
