// The arena drawn to scale in a widget: obstacles, lights, each robot with
// its heading, its eight sensor rays coloured by what they see, and its
// trail. The wheel zooms about the pointer, dragging pans.
#pragma once

#include <QImage>
#include <QTransform>
#include <QWidget>
#include <vector>

#include "Simulation.h"

class CArenaView : public QWidget {
 public:
  explicit CArenaView(QWidget* parent = nullptr);

  // Shows `sim` (null: nothing); the view fits the world and forgets trails.
  void SetSimulation(const CSimulation* sim);
  // Adds each robot's position after a tick to its trail.
  void RecordTrails();
  // Back to the whole world in view.
  void FitWorld();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  QTransform View() const;

  void DrawNewTrails(const QTransform& view);

  // The fixed world and the trails so far, drawn once per view (zoom, pan,
  // size); each frame adds only the trail points that came since the last.
  QImage Background;
  QTransform BackgroundView;
  std::vector<std::size_t> TrailDrawn;  // points of each trail already in Background

  const CSimulation* Sim = nullptr;
  std::vector<std::vector<CVec2>> Trails;  // a NaN point marks a return to the start
  double Zoom = 1.0;
  QPointF Pan;
  QPointF DragFrom;
};
