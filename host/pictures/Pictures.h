// The pictures of a run as PNG files, drawn on a QImage without a display:
// the arena with each robot's path, and the fitness plot of a generation log.
#pragma once

#include <QFont>
#include <QPainter>
#include <QRectF>
#include <QTransform>
#include <string>
#include <utility>
#include <vector>

#include "ArenaBounds.h"
#include "ArenaPainter.h"
#include "GenerationLogReader.h"
#include "PathRecorder.h"
#include "PictureCalls.h"
#include "PlotScale.h"
#include "VisitMap.h"
#include "World.h"

// How many of each robot's last runs the arena picture draws in colour.
constexpr std::size_t kArenaRuns = kDetailedRuns;

// The arena seen from above as in the window (+z up, +x to the left), with
// axes in world units: each robot's last few runs in colour over a faint
// map of everywhere the robots have been (`visits`; none when empty), and
// the robots where they ended.
bool SaveArenaPicture(const CWorld& world, const std::vector<CRobotPath>& paths,
                      const CVisitMap& visits, const std::vector<CRobotMark>& robots,
                      const std::string& title, const std::string& path, std::string& error);
bool SaveArenaPicture(const CWorld& world, const std::vector<CRobotPath>& paths,
                      const std::vector<CRobotMark>& robots, const std::string& title,
                      const std::string& path, std::string& error);

// The arena legend's colour swatches: one per robot when there are several,
// else one per run drawn (`shown`) that went anywhere ("run 3").
std::vector<std::pair<QString, QColor>> LegendSwatches(const std::vector<CRobotPath>& paths,
                                                       const std::vector<CRunStroke>& shown);

// Where the arena picture puts its parts: the arena in `Area`, the world's
// x ticks below it and z ticks left of it, each with its pixel position.
struct CArenaLayout {
  QRectF Area;
  QTransform View;
  std::vector<std::pair<double, double>> XTicks, ZTicks;  // (world value, pixel)
  int Decimals = 0;
};
CArenaLayout LayOutArenaPicture(const CWorld& world);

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
// The same plot painted on any painter over a width x height area.
void PaintFitnessPlot(QPainter& painter, const std::vector<CGenerationRow>& rows,
                      const std::string& title, int width, int height, const QFont& font);
