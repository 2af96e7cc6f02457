// Draws the world's fixed parts (arena, walls, boxes, cylinders, lights)
// and robots' paths with a QPainter, in world coordinates seen from above:
// the start heading (+z) points up the picture and +x (the robot's left)
// to the left.
#pragma once

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QRectF>
#include <QTransform>
#include <cstdint>
#include <vector>

#include "ArenaBounds.h"
#include "PathRecorder.h"
#include "VisitMap.h"
#include "World.h"

// ArenaBounds as a QRectF.
QRectF WorldBounds(const CWorld& world);

// World to picture for a view of the given size, `bounds` fitted inside.
QTransform WorldToView(const QRectF& bounds, double width, double height);

// Colour of run number `run` (golden-ratio steps around the hue circle).
QColor RunColour(std::size_t run);

// Walls, boxes and cylinders of a world by their indices, in the world's order.
struct CWorldParts {
  std::vector<std::uint32_t> Walls, Boxes, Cylinders;
};
// Draws the world; with `only`, of the walls, boxes and cylinders only those
// (the rest as always).
void PaintWorld(QPainter& painter, const CWorld& world, const QTransform& view,
                const CWorldParts* only = nullptr);
// For a picture drawn in `count` bands of `rows` pixel rows: the walls,
// boxes and cylinders that can show in each band (a world of very many
// obstacles is sorted into the bands once instead of looked over in each).
std::vector<CWorldParts> WorldPartsInBands(const CWorld& world, const QTransform& view, int rows,
                                           int count);
void PaintPaths(QPainter& painter, const std::vector<CRobotPath>& paths, const QTransform& view);

// Runs drawn in colour on the arena picture: each robot's last `count`.
// With one robot each run has a colour of its own (RunColour of its number);
// with several each robot has one (RunColour of the robot, as its trail in
// the window), its older runs paler. The newest is drawn last, on top.
struct CRunStroke {
  std::size_t Robot = 0;
  std::size_t Run = 0;  // the run's number in the robot's path, from 0
  QColor Colour;
};
std::vector<CRunStroke> LastRuns(const std::vector<CRobotPath>& paths, std::size_t count);
void PaintRuns(QPainter& painter, const std::vector<CRobotPath>& paths,
               const std::vector<CRunStroke>& runs, const QTransform& view);
// Which points of each run are drawn (those that change nothing one could
// see are left out), worked out once to draw the runs again and again.
std::vector<std::vector<std::uint32_t>> RunKept(const std::vector<CRobotPath>& paths,
                                                const std::vector<CRunStroke>& runs,
                                                const QTransform& view);
void PaintRuns(QPainter& painter, const std::vector<CRobotPath>& paths,
               const std::vector<CRunStroke>& runs,
               const std::vector<std::vector<std::uint32_t>>& kept, const QTransform& view);
// The kept points of each run in the view (a run of one point: that point),
// worked out once for a picture drawn in bands.
std::vector<std::vector<QPointF>> RunLines(const std::vector<CRobotPath>& paths,
                                           const std::vector<CRunStroke>& runs,
                                           const std::vector<std::vector<std::uint32_t>>& kept,
                                           const QTransform& view);
void PaintRuns(QPainter& painter, const std::vector<CRobotPath>& paths,
               const std::vector<CRunStroke>& runs,
               const std::vector<std::vector<std::uint32_t>>& kept, const QTransform& view,
               const std::vector<std::vector<QPointF>>& lines);

// The visit map as a faint shade, darker where the robots spent more ticks
// (on a logarithmic scale, so that places visited once still show).
QColor VisitShade(std::uint32_t count, std::uint32_t most);
void PaintVisits(QPainter& painter, const CVisitMap& visits, const QTransform& view);
// The same with the shade made once (VisitShadeImage), for drawing it again.
QImage VisitShadeImage(const CVisitMap& visits);
void PaintVisits(QPainter& painter, const CVisitMap& visits, const QTransform& view,
                 const QImage& shade);
// A robot's body outline and heading mark.
void PaintRobot(QPainter& painter, CVec2 center, double headingDegrees, double radius,
                const QTransform& view, const QColor& colour);
