// A recorded trace read back for replay: trace.csv or trace.csv.gz as the
// run wrote it, with the world columns (world_x, world_z, world_heading).
// Frames are the ticks the trace holds, in order (every K-th tick of a
// thinned trace); each frame has one pose per robot.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "Simulation.h"

struct CRecordedRobot {
  CVec2 Center;
  double Heading = 0.0;  // degrees, as in the trace
  std::array<double, kSensorCount> Distance{};
  std::uint32_t Events = 0;  // kEvent* flags
};

class CRecordedTrace {
 public:
  // False with a message naming the file and the line when it can't be read.
  bool Load(const std::string& path, std::string& error);

  std::size_t Frames() const { return Ticks.size(); }
  std::size_t Robots() const { return RobotCount; }
  std::uint64_t TickAt(std::size_t frame) const { return Ticks[frame]; }
  double TimeAt(std::size_t frame) const { return Times[frame]; }
  const CRecordedRobot& At(std::size_t frame, std::size_t robot) const {
    return Poses[frame * RobotCount + robot];
  }
  // The last frame at or before `tick` (the first frame for an earlier tick).
  std::size_t FrameOf(std::uint64_t tick) const;

 private:
  bool ReadRow(const std::string& line, std::string& error);

  std::size_t RobotCount = 0;
  std::vector<int> Column;  // where each needed field is in a row
  std::vector<std::uint64_t> Ticks;
  std::vector<double> Times;
  std::vector<CRecordedRobot> Poses;
};
