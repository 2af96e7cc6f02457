// The pictures of a run as PNG files, drawn on a QImage without a display:
// the arena with each robot's path, and the fitness plot of a generation log.
#pragma once

#include <string>
#include <vector>

#include "GenerationLog.h"
#include "PathRecorder.h"
#include "World.h"

// A robot's final pose in the world, drawn on the arena picture.
struct CRobotMark {
  CVec2 Center;
  double Heading = 0.0;
};

bool SaveArenaPicture(const CWorld& world, const std::vector<CRobotPath>& paths,
                      const std::vector<CRobotMark>& robots, const std::string& title,
                      const std::string& path, std::string& error);

// Average and maximum fitness per generation with the band average +- SDev.
bool SaveFitnessPlot(const std::vector<CGenerationRow>& rows, const std::string& title,
                     const std::string& path, std::string& error);
