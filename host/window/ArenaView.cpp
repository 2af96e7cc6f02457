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
  Background = QImage();
  Trails.assign(sim ? sim->RobotCount() : 0, {});
  TrailDrawn.assign(Trails.size(), 0);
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
    if (t.size() > kTrailPoints) {
      // Points already in the picture stay there; the list forgets them.
      const std::size_t drop = kTrailPoints / 4;
      t.erase(t.begin(), t.begin() + static_cast<std::ptrdiff_t>(drop));
      if (i < TrailDrawn.size()) TrailDrawn[i] = TrailDrawn[i] > drop ? TrailDrawn[i] - drop : 0;
    }
  }
}

void CArenaView::DrawNewTrails(const QTransform& view) {
  QPainter painter(&Background);
  painter.setRenderHint(QPainter::Antialiasing);
  TrailDrawn.resize(Trails.size(), 0);
  for (std::size_t i = 0; i < Trails.size(); ++i) {
    const std::vector<CVec2>& t = Trails[i];
    // Start from the last point drawn, so that the new piece joins the old.
    std::size_t from = TrailDrawn[i] > 0 ? TrailDrawn[i] - 1 : 0;
    painter.setPen(QPen(RunColour(i), 1.2));
    QPolygonF line;
    for (std::size_t k = from; k < t.size(); ++k) {
      if (std::isnan(t[k].X)) {
        painter.drawPolyline(line);
        line.clear();
        continue;
      }
      line << view.map(QPointF(t[k].X, t[k].Z));
    }
    painter.drawPolyline(line);
    TrailDrawn[i] = t.size();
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
  if (!Sim) {
    painter.fillRect(rect(), QColor(225, 225, 220));
    return;
  }
  const QTransform view = View();
  const qreal dpr = devicePixelRatioF();
  if (Background.size() != size() * dpr || BackgroundView != view) {
    Background = QImage(size() * dpr, QImage::Format_RGB32);
    Background.setDevicePixelRatio(dpr);
    Background.fill(QColor(225, 225, 220));
    QPainter world(&Background);
    PaintWorld(world, Sim->World(), view);
    BackgroundView = view;
    TrailDrawn.assign(Trails.size(), 0);
  }
  DrawNewTrails(view);
  painter.drawImage(0, 0, Background);
  painter.setRenderHint(QPainter::Antialiasing);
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
