// Each robot's path through the world for the pictures: one polyline per
// run, a new one after every return to the start. Points closer than a small
// step to the last one are skipped, and the path is kept within a fixed
// budget of points by thinning it as it grows (every other point goes and
// the step doubles), so that a run's memory does not grow with its length.
// Each run keeps its first point (the start) and the last place the robot
// reached before it went back, so every return stays in the picture. Only
// each robot's last kDetailedRuns runs (the ones the arena picture draws)
// keep their points in between; an older run keeps its two ends.
#pragma once

#include <vector>

#include "Simulation.h"

inline constexpr std::size_t kDetailedRuns = 5;

struct CRobotPath {
  std::vector<std::vector<CVec2>> Runs;
};

class CPathRecorder {
 public:
  // 25,000 points: the arena picture draws about one in ten of them at
  // 50,000 (they lie far closer together than its pixels), and the same
  // picture from half as many, for 0.4 MB less at the run's peak.
  explicit CPathRecorder(double step = 0.02, std::size_t maxPoints = 25000)
      : Step(step), MaxPoints(maxPoints), Limit(maxPoints) {}

  // Starts every robot's first run at its current position.
  void Begin(const CSimulation& sim);
  // Adds the positions after the tick just run.
  void Record(const CSimulation& sim);

  const std::vector<CRobotPath>& Paths() const { return Robots; }
  // Points kept over all robots and runs.
  std::size_t PointCount() const { return Points; }

 private:
  void Thin();
  // An older run down to its two ends.
  void Shorten(std::vector<CVec2>& run);

  double Step;
  std::size_t MaxPoints;
  std::size_t Limit;  // thin when there are more points than this
  std::size_t Points = 0;
  std::vector<CRobotPath> Robots;
  std::vector<CVec2> LastSeen;  // each robot's position at the last tick
};
