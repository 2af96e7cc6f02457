#include "GenerationCounter.h"

#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <utility>

#include "Simulation.h"

namespace {

// Whether the file system holding dir has no room left for a plug-in's log.
bool NoRoomLeft(const std::string& dir) {
  struct statvfs fs {};
  if (::statvfs(dir.c_str(), &fs) != 0) return false;
  return (::geteuid() == 0 ? fs.f_bfree : fs.f_bavail) == 0;
}

}  // namespace

CGenerationCounter::CGenerationCounter(std::vector<std::string> robotDirs,
                                       std::vector<CLogBaseline> before,
                                       std::vector<bool> writesLog, std::size_t limit)
    : RobotDirs(std::move(robotDirs)),
      LogsBefore(std::move(before)),
      WritesLog(std::move(writesLog)),
      Limit(limit),
      RobotRows(RobotDirs.size(), 0) {}

bool CGenerationCounter::AfterTick(const CSimulation& sim, CRunStatus& status) {
  // Back at the start (a return) or still there (a run over at its first tick).
  bool room = true;
  for (std::size_t i = 0; i < sim.RobotCount(); ++i)
    if (WritesLog[i] && ((sim.Robot(i).Events & kEventReturn) || AtStart(sim.Robot(i).Body)))
      room = RunEnded(i, status) && room;
  if (!room) return false;
  if (Limit > 0 && Done >= Limit) {
    status = CRunStatus();
    return false;
  }
  return true;
}

bool CGenerationCounter::RunEnded(std::size_t robot, CRunStatus& status) {
  if (Limit > 0) {
    RobotRows[robot] = NewGenerationRows(RobotDirs[robot], LogsBefore[robot]).size();
    std::size_t fewest = SIZE_MAX;
    for (std::size_t i = 0; i < RobotDirs.size(); ++i)
      if (WritesLog[i]) fewest = std::min(fewest, RobotRows[i]);
    Done = fewest;
  }
  // A plug-in's log can't grow on a full disk: end rather than run for ever.
  if (!NoRoomLeft(RobotDirs[robot])) return true;
  const std::vector<std::string> logs = FindGenerationLogs(RobotDirs[robot]);
  const std::string full = logs.empty() ? RobotDirs[robot] : logs.back();
  status = CRunStatus::Failure(ERunEnd::NoRoom,
                               full + ": the plug-in's log cannot grow: " + std::strerror(ENOSPC));
  return false;
}
