// The arena drawn to scale in a widget: obstacles, lights, each robot with
// its heading, its eight sensor rays coloured by what they see, and its
// trail, which fades over the last few simulated seconds and starts anew at
// each return to the start. The wheel zooms about the pointer, dragging pans,
// a click on a robot selects it, and follow mode keeps the selected robot
// in the middle. It shows a live simulation, or robots a replay gives it.
#pragma once

#include <QImage>
#include <QTransform>
#include <QWidget>
#include <array>
#include <functional>
#include <vector>

#include "Simulation.h"

// A point of a trail and the simulated time the robot was there.
struct CTrailPoint {
  CVec2 At;
  double Time = 0.0;
};

// What the view draws of one robot.
struct CRobotDrawing {
  CVec2 Center;
  double Heading = 0.0;  // degrees in the world
  std::array<double, kSensorCount> Distance{};
  std::array<EObstacleKind, kSensorCount> Seen{};
};

class CArenaView : public QWidget {
 public:
  explicit CArenaView(QWidget* parent = nullptr);

  // Shows `sim` (null: nothing); the view fits the world and forgets trails.
  void SetSimulation(const CSimulation* sim);
  // Shows `world` without a simulation: its robots are those SetRobots gives.
  void SetWorld(const CWorld* world);
  void SetRobots(std::vector<CRobotDrawing> robots);
  // Adds each robot's position after a tick to its trail.
  void RecordTrails();
  // Adds a point to a robot's trail at simulated time `time`; a new run
  // (a return to the start) drops the trail it had. A point whose time or
  // place is not a finite number is left out.
  void AddTrailPoint(std::size_t robot, CVec2 at, double time, bool newRun);
  void ClearTrails();
  const std::vector<CTrailPoint>& Trail(std::size_t robot) const { return Trails[robot]; }
  // Trails fade out over this many simulated seconds.
  void SetTrailSeconds(double seconds);
  double TrailSeconds() const { return FadeSeconds; }
  // The selected robot (-1: none), and a callback when a click changes it.
  void Select(int robot);
  int Selected() const { return Chosen; }
  void OnSelect(std::function<void(int)> callback) { Selecting = std::move(callback); }
  // Follow mode: the selected robot stays in the middle of the view.
  void SetFollow(bool follow);
  bool Following() const { return Follow; }
  // Back to the whole world in view.
  void FitWorld();
  // World to widget, as drawn now.
  QTransform View() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  const CWorld* Shown() const;
  std::vector<CRobotDrawing> Drawings() const;
  void PaintTrails(QPainter& painter, const QTransform& view) const;
  void PaintRobots(QPainter& painter, const QTransform& view) const;
  void Forget(std::vector<CTrailPoint>& trail) const;

  // The fixed world, drawn once per view (zoom, pan, size).
  QImage Background;
  QTransform BackgroundView;

  const CSimulation* Sim = nullptr;
  const CWorld* WorldShown = nullptr;  // without a simulation
  CSensorLayout Layout;
  std::vector<CRobotDrawing> Given;
  std::vector<std::vector<CTrailPoint>> Trails;
  double Now = 0.0;  // the newest trail point's time
  double FadeSeconds = 30.0;
  int Chosen = -1;
  bool Follow = false;
  std::function<void(int)> Selecting;
  double Zoom = 1.0;
  QPointF Pan;
  QPointF DragFrom;
};

// A control of the seconds a view's trails fade over; `changed` runs after
// each change.
QWidget* MakeTrailControl(CArenaView* view, QWidget* parent, std::function<void()> changed = {});
