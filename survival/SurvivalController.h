// How the survival plug-in drives its network for one living tick: scaled
// sensor distances and the fed-back outputs in, weights decoded from genes.
#pragma once

#include "NeuralNet.h"
#include "SurvivalIndividual.h"
#include "TrivaneInterface.h"

namespace survival {

inline constexpr unsigned kNetInputs = 10;
inline constexpr unsigned kNetOutputs = 2;
inline constexpr int kSensorsRead = 8;

// The distance kNoObstacle becomes 1.0; any other distance d becomes 0.1 x d.
double ScaleDistance(double distance);
// A gene value G (0 .. 65535) becomes the weight G / 32768 - 1.
double WeightFromGene(int gene);

// Sets inputs 1 .. 8 from sensor records 0 .. 7, the twenty weights from
// genes 1 .. 20 (gene k feeds w(k, 1), gene k + 10 feeds w(k, 2)), inputs 9
// and 10 from the previous outputs, then computes.
void DriveNetwork(CNeuralNet& net, const SensorRecord* sensors,
                  const CSurvivalIndividual& individual);

}  // namespace survival
