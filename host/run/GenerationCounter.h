// The generations the robots' plug-ins complete, counted from their
// generation logs as the run goes: a generation ends with a run, and a run
// with the robot back at its start. It ends the run when the number asked
// for is done, and when a log cannot grow (a full disk) rather than run
// for ever.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "GenerationLogReader.h"
#include "RunObserver.h"

class CGenerationCounter : public CRunObserver {
 public:
  // Each robot's folder, its logs before the run, and whether its plug-in
  // writes one; `limit` generations end the run (0: no limit).
  CGenerationCounter(std::vector<std::string> robotDirs, std::vector<CLogBaseline> before,
                     std::vector<bool> writesLog, std::size_t limit);

  bool AfterTick(const CSimulation& sim, CRunStatus& status) override;

  // Generations completed: those of the robot that has done the fewest (with a limit).
  std::size_t Rows() const { return Done; }

 private:
  // Robot `robot` is back at its start; false with `status` when the run must end.
  bool RunEnded(std::size_t robot, CRunStatus& status);

  std::vector<std::string> RobotDirs;
  std::vector<CLogBaseline> LogsBefore;
  std::vector<bool> WritesLog;
  std::size_t Limit;
  std::vector<std::size_t> RobotRows;
  std::size_t Done = 0;
};
