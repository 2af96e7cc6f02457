/*
 * Allocates and initialises one robot individual per call, or returns null when its allocation
 * fails.
 */
#include "RobotPopulation.h"

#include <new>

CIndividual* CRobotPopulation::CreateIndividual() {
  CRobotIndividual* individual = new (std::nothrow) CRobotIndividual(Net, *Random);
  if (individual != nullptr) individual->Init();
  return individual;
}
