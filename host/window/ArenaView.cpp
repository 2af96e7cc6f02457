#include "ArenaView.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <cmath>
#include <limits>

#include "ArenaPainter.h"

namespace {

constexpr std::size_t kTrailPoints = 20000;

QColor SeenColour(EObstacleKind kind) {
  switch (kind) {
    case EObstacleKind::Wall:
      return QColor(200, 40, 40);
    case EObstacleKind::Box:
      return QColor(220, 120, 0);
    case EObstacleKind::Cylinder:
      return QColor(30, 150, 60);
    case EObstacleKind::Robot:
      return QColor(160, 40, 200);
    case EObstacleKind::None:
      break;
  }
  return QColor(120, 120, 120, 110);
}

}  // namespace

CArenaView::CArenaView(QWidget* parent) : QWidget(parent) {
  setMinimumSize(400, 400);
  setFocusPolicy(Qt::StrongFocus);
}

void CArenaView::SetSimulation(const CSimulation* sim) {
  Sim = sim;
  Trails.assign(sim ? sim->RobotCount() : 0, {});
  FitWorld();
}

void CArenaView::FitWorld() {
  Zoom = 1.0;
  Pan = {};
  update();
}

void CArenaView::RecordTrails() {
  if (!Sim) return;
  for (std::size_t i = 0; i < Sim->RobotCount() && i < Trails.size(); ++i) {
    const CRobot& r = Sim->Robot(i);
    std::vector<CVec2>& t = Trails[i];
    if (r.Events & kEventReturn) {
      const double nan = std::numeric_limits<double>::quiet_NaN();
      t.push_back({nan, nan});
    }
    if (!t.empty() && !std::isnan(t.back().X)) {
      const CVec2 d = r.Center - t.back();
      if (Dot(d, d) < 0.0004) continue;
    }
    t.push_back(r.Center);
    if (t.size() > kTrailPoints) t.erase(t.begin(), t.begin() + kTrailPoints / 4);
  }
}

QTransform CArenaView::View() const {
  if (!Sim) return {};
  QTransform zoom;
  zoom.translate(width() * 0.5 + Pan.x(), height() * 0.5 + Pan.y());
  zoom.scale(Zoom, Zoom);
  zoom.translate(-width() * 0.5, -height() * 0.5);
  return WorldToView(WorldBounds(Sim->World()), width(), height()) * zoom;
}

void CArenaView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), QColor(225, 225, 220));
  if (!Sim) return;
  const QTransform view = View();
  PaintWorld(painter, Sim->World(), view);
  painter.setRenderHint(QPainter::Antialiasing);
  for (std::size_t i = 0; i < Trails.size(); ++i) {
    painter.setPen(QPen(RunColour(i), 1.2));
    QPolygonF line;
    for (const CVec2& p : Trails[i]) {
      if (std::isnan(p.X)) {
        painter.drawPolyline(line);
        line.clear();
        continue;
      }
      line << view.map(QPointF(p.X, p.Z));
    }
    painter.drawPolyline(line);
  }
  const CSensorLayout& layout = Sim->Layout();
  for (std::size_t i = 0; i < Sim->RobotCount(); ++i) {
    const CRobot& r = Sim->Robot(i);
    for (int s = 0; s < kSensorCount; ++s) {
      const CVec2 from = r.Center + r.Heading.Apply(layout.Rim[s]);
      const double d = r.Sensors[s].distance;
      const double length = d == kNoObstacle ? layout.Range : d;
      const CVec2 to = from + r.Heading.Apply(layout.Direction[s]) * length;
      painter.setPen(QPen(SeenColour(r.Seen[s]), d == kNoObstacle ? 1.0 : 2.0));
      painter.drawLine(view.map(QPointF(from.X, from.Z)), view.map(QPointF(to.X, to.Z)));
    }
    PaintRobot(painter, r.Center, r.Start.Heading + r.Body.rotY, layout.Radius, view,
               QColor(200, 60, 40));
  }
}

void CArenaView::wheelEvent(QWheelEvent* event) {
  const double factor = std::pow(1.0015, event->angleDelta().y());
  const double next = std::clamp(Zoom * factor, 0.2, 200.0);
  // Keep the point under the pointer in place.
  const QPointF c(width() * 0.5, height() * 0.5);
  const QPointF p = event->position();
  Pan = (p - c) - (p - c - Pan) * (next / Zoom);
  Zoom = next;
  update();
}

void CArenaView::mousePressEvent(QMouseEvent* event) { DragFrom = event->position(); }

void CArenaView::mouseMoveEvent(QMouseEvent* event) {
  if (!(event->buttons() & Qt::LeftButton)) return;
  Pan += event->position() - DragFrom;
  DragFrom = event->position();
  update();
}

void CArenaView::resizeEvent(QResizeEvent*) { update(); }
