#include "PathRecorder.h"

void CPathRecorder::Begin(const CSimulation& sim) {
  Robots.assign(sim.RobotCount(), {});
  Points = 0;
  for (std::size_t i = 0; i < sim.RobotCount(); ++i) {
    Robots[i].Runs.push_back({sim.Robot(i).Center});
    ++Points;
  }
}

void CPathRecorder::Record(const CSimulation& sim) {
  if (Robots.size() != sim.RobotCount()) Begin(sim);
  for (std::size_t i = 0; i < sim.RobotCount(); ++i) {
    const CRobot& r = sim.Robot(i);
    std::vector<std::vector<CVec2>>& runs = Robots[i].Runs;
    if (r.Events & kEventReturn) {
      runs.push_back({r.Center});
      ++Points;
      continue;
    }
    std::vector<CVec2>& run = runs.back();
    const CVec2 d = r.Center - run.back();
    if (Dot(d, d) >= Step * Step) {
      run.push_back(r.Center);
      ++Points;
    }
  }
  if (Points > MaxPoints) Thin();
}

void CPathRecorder::Thin() {
  // Keep every other point (and each run's last), and double the step.
  Points = 0;
  for (CRobotPath& path : Robots) {
    for (std::vector<CVec2>& run : path.Runs) {
      std::vector<CVec2> kept;
      for (std::size_t k = 0; k < run.size(); ++k)
        if (k % 2 == 0 || k + 1 == run.size()) kept.push_back(run[k]);
      run.swap(kept);
      Points += run.size();
    }
  }
  Step *= 2.0;
}
