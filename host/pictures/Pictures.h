// The pictures of a run as PNG files, drawn on a QImage without a display:
// the arena with each robot's path, and the fitness plot of a generation log.
#pragma once

#include <QFont>
#include <QRectF>
#include <string>
#include <vector>

#include "GenerationLogReader.h"
#include "PathRecorder.h"
#include "PlotScale.h"
#include "World.h"

// A robot's final pose in the world, drawn on the arena picture.
struct CRobotMark {
  CVec2 Center;
  double Heading = 0.0;
};

bool SaveArenaPicture(const CWorld& world, const std::vector<CRobotPath>& paths,
                      const std::vector<CRobotMark>& robots, const std::string& title,
                      const std::string& path, std::string& error);

// Where the fitness plot puts its parts on a picture of the given size: the
// tick labels left of the data area with room for the widest, the legend in
// a row above it, so neither covers a curve.
struct CFitnessPlotLayout {
  QRectF Plot;    // the data area
  QRectF Legend;  // the legend row, outside the data area
  CAxisTicks Y;   // fitness ticks; the data area spans Y.Lo to Y.Hi
  std::vector<QRectF> YLabels;
  std::vector<int> XTicks;    // generations with a label
  double G0 = 0.0, G1 = 1.0;  // generation range of the data area
};
CFitnessPlotLayout LayOutFitnessPlot(const std::vector<CGenerationRow>& rows, const QFont& font,
                                     int width, int height);

// Average and maximum fitness per generation with the band average +- SDev.
bool SaveFitnessPlot(const std::vector<CGenerationRow>& rows, const std::string& title,
                     const std::string& path, std::string& error);
