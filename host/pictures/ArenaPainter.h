// Draws the world's fixed parts (arena, walls, boxes, cylinders, lights)
// and robots' paths with a QPainter, in world coordinates seen from above:
// the start heading (+z) points up the picture and +x (the robot's left)
// to the left.
#pragma once

#include <QColor>
#include <QPainter>
#include <QRectF>
#include <QTransform>
#include <vector>

#include "PathRecorder.h"
#include "World.h"

// The world rectangle worth showing: the arena, the obstacles, the lights
// and the robots' starts, with a small border.
QRectF WorldBounds(const CWorld& world);

// World to picture for a view of the given size, `bounds` fitted inside.
QTransform WorldToView(const QRectF& bounds, double width, double height);

// Colour of run number `run` (golden-ratio steps around the hue circle).
QColor RunColour(std::size_t run);

void PaintWorld(QPainter& painter, const CWorld& world, const QTransform& view);
void PaintPaths(QPainter& painter, const std::vector<CRobotPath>& paths, const QTransform& view);
// A robot's body outline and heading mark.
void PaintRobot(QPainter& painter, CVec2 center, double headingDegrees, double radius,
                const QTransform& view, const QColor& colour);
