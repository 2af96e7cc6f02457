#include "PathRecorder.h"

#include <algorithm>

namespace {

// The step never grows beyond this, so that a long path keeps its shape.
constexpr double kLongestStep = 0.5;

bool Same(CVec2 a, CVec2 b) { return a.X == b.X && a.Z == b.Z; }

}  // namespace

void CPathRecorder::Begin(const CSimulation& sim) {
  Robots.assign(sim.RobotCount(), {});
  LastSeen.assign(sim.RobotCount(), {});
  Points = 0;
  for (std::size_t i = 0; i < sim.RobotCount(); ++i) {
    Robots[i].Runs.push_back({sim.Robot(i).Center});
    LastSeen[i] = sim.Robot(i).Center;
    ++Points;
  }
}

void CPathRecorder::Record(const CSimulation& sim) {
  if (Robots.size() != sim.RobotCount()) Begin(sim);
  for (std::size_t i = 0; i < sim.RobotCount(); ++i) {
    const CRobot& r = sim.Robot(i);
    std::vector<std::vector<CVec2>>& runs = Robots[i].Runs;
    const CVec2 before = LastSeen[i];
    LastSeen[i] = r.Center;
    if (r.Events & kEventReturn) {
      // The run ends where the robot last was, even when that was nearer
      // than a step to its last point.
      if (!Same(runs.back().back(), before)) {
        runs.back().push_back(before);
        ++Points;
      }
      runs.push_back({r.Center});
      ++Points;
      if (runs.size() > kDetailedRuns) Shorten(runs[runs.size() - 1 - kDetailedRuns]);
      continue;
    }
    std::vector<CVec2>& run = runs.back();
    const CVec2 d = r.Center - run.back();
    if (Dot(d, d) >= Step * Step) {
      // Grown by doubling, but never past the budget's one point more: a
      // run that fills the budget would otherwise hold room for a third more.
      const std::size_t room = std::min(2 * run.size(), Limit + 1);
      if (run.size() == run.capacity() && room > run.size()) run.reserve(room);
      run.push_back(r.Center);
      ++Points;
    }
  }
  if (Points > Limit) Thin();
}

void CPathRecorder::Shorten(std::vector<CVec2>& run) {
  if (run.size() <= 2) return;
  Points -= run.size() - 2;
  // A new vector, so that the old run's room goes back.
  run = std::vector<CVec2>{run.front(), run.back()};
}

void CPathRecorder::Thin() {
  // Keep every other point (and each run's last), and double the step.
  Points = 0;
  for (CRobotPath& path : Robots) {
    for (std::vector<CVec2>& run : path.Runs) {
      std::size_t kept = 0;
      for (std::size_t k = 0; k < run.size(); ++k)
        if (k % 2 == 0 || k + 1 == run.size()) run[kept++] = run[k];
      run.resize(kept);
      // A finished run gives its room back; the run still growing keeps it
      // to grow into again (a smaller copy now and a larger one later would
      // leave the allocator holding both).
      if (&run != &path.Runs.back()) run.shrink_to_fit();
      Points += run.size();
    }
  }
  Step = std::min(Step * 2.0, kLongestStep);
  // Runs keep their two ends, so a path of very many returns can hold more
  // than the budget: when thinning freed less than a quarter, thin again
  // only once the points have doubled.
  Limit = Points * 4 > MaxPoints * 3 ? 2 * Points : MaxPoints;
}
