// Each robot's path through the world for the pictures: one polyline per
// run, a new one after every return to the start. Points closer than a small
// step to the last one are skipped, and a long path is thinned to a bound.
#pragma once

#include <vector>

#include "Simulation.h"

struct CRobotPath {
  std::vector<std::vector<CVec2>> Runs;
};

class CPathRecorder {
 public:
  explicit CPathRecorder(double step = 0.02, std::size_t maxPoints = 400000)
      : Step(step), MaxPoints(maxPoints) {}

  // Starts every robot's first run at its current position.
  void Begin(const CSimulation& sim);
  // Adds the positions after the tick just run.
  void Record(const CSimulation& sim);

  const std::vector<CRobotPath>& Paths() const { return Robots; }

 private:
  void Thin();

  double Step;
  std::size_t MaxPoints;
  std::size_t Points = 0;
  std::vector<CRobotPath> Robots;
};
