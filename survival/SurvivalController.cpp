/*
 * Turns sensor readings and an individual's genes into one step of the network. The two outputs of
 * the previous step return as inputs 9 and 10, so the caller must keep the same net between steps.
 */
#include "SurvivalController.h"

namespace survival {

double ScaleDistance(double distance) { return distance == kNoObstacle ? 1.0 : 0.1 * distance; }

// Gene 0 gives -1, 16384 gives -0.5 and 32768 gives 0.
double WeightFromGene(int gene) { return static_cast<double>(gene) / 32768.0 - 1.0; }

void DriveNetwork(CNeuralNet& net, const SensorRecord* sensors,
                  const CSurvivalIndividual& individual) {
  const int half = static_cast<int>(kNetInputs);
  for (int k = 1; k <= kSensorsRead; ++k) {
    const unsigned i = static_cast<unsigned>(k);
    net.SetInput(i, ScaleDistance(sensors[k - 1].distance));
    net.SetWeight(i, 1, WeightFromGene(individual.GetGene(k)));
    net.SetWeight(i, 2, WeightFromGene(individual.GetGene(k + half)));
  }
  for (int k = kSensorsRead + 1; k <= half; ++k) {
    const unsigned i = static_cast<unsigned>(k);
    net.SetWeight(i, 1, WeightFromGene(individual.GetGene(k)));
    net.SetWeight(i, 2, WeightFromGene(individual.GetGene(k + half)));
  }
  // Must come before Compute, which overwrites the outputs.
  net.SetInput(9, net.GetOutput(1));
  net.SetInput(10, net.GetOutput(2));
  net.Compute();
}

}  // namespace survival
