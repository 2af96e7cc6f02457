/*
 * Draws a world with its robots, rays and trails, and turns mouse input into zoom, pan and
 * selection. Robots come from the live simulation when one is set, otherwise from the drawings
 * handed in; Shown and Drawings hide that choice from the rest. View builds the one transform that
 * painting and hit testing share, so what is clicked is what was drawn. Trails are fed separately:
 * each accepted point may advance Now, the clock against which painting and trimming measure age.
 * A robot's index means the same robot in drawings, trails and selection.
 */
#include "ArenaView.h"

#include <QMouseEvent>
#include <QPainter>
#include <QSpinBox>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "ArenaPainter.h"

namespace {

// The most points one trail keeps; Forget cuts a longer one down to three quarters of this, 15000.
constexpr std::size_t kTrailPoints = 20000;
// A trail is drawn in this many steps of fading.
constexpr int kFadeSteps = 8;

// The alpha of 110 keeps rays that see nothing fainter than those that hit something.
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

// The world's ground plane is X and Z, so a QPointF's y holds the world's Z until View maps it to
// pixels.
QPointF P(CVec2 v) { return {v.X, v.Z}; }

}  // namespace

CArenaView::CArenaView(QWidget* parent) : QWidget(parent) {
  setMinimumSize(400, 400);
  setFocusPolicy(Qt::StrongFocus);
}

// The view keeps only the pointer, so the simulation must outlive its use here or be replaced by
// null first. A selection survives if the new set still has a robot of that index.
void CArenaView::SetSimulation(const CSimulation* sim) {
  Sim = sim;
  WorldShown = nullptr;
  if (sim) Layout = sim->Layout();
  Given.clear();
  Trails.assign(sim ? sim->RobotCount() : 0, {});
  Now = 0.0;
  // The cached picture is checked only against size and transform. Another world with equal bounds
  // would pass that check and leave the old obstacles on screen, so the cache is emptied here.
  Background = QImage();
  if (Chosen >= static_cast<int>(Trails.size())) Chosen = -1;
  FitWorld();
}

// Clearing Sim is what makes Shown and Drawings use this world and the robots given later. Until
// SetRobots is called none are drawn, though there is already one empty trail per robot of the
// world.
void CArenaView::SetWorld(const CWorld* world) {
  Sim = nullptr;
  WorldShown = world;
  if (world) Layout = MakeSensorLayout(world->Robot);
  Given.clear();
  Trails.assign(world ? world->Robots.size() : 0, {});
  Now = 0.0;
  Background = QImage();
  if (Chosen >= static_cast<int>(Trails.size())) Chosen = -1;
  FitWorld();
}

void CArenaView::SetRobots(std::vector<CRobotDrawing> robots) {
  Given = std::move(robots);
  update();
}

const CWorld* CArenaView::Shown() const { return Sim ? &Sim->World() : WorldShown; }

std::vector<CRobotDrawing> CArenaView::Drawings() const {
  if (!Sim) return Given;
  std::vector<CRobotDrawing> robots;
  for (std::size_t i = 0; i < Sim->RobotCount(); ++i) {
    const CRobot& r = Sim->Robot(i);
    CRobotDrawing d;
    d.Center = r.Center;
    // The body's rotY counts from the robot's start heading, so the two add up to the heading in
    // the world.
    d.Heading = r.Start.Heading + r.Body.rotY;
    for (int s = 0; s < kSensorCount; ++s) d.Distance[s] = r.Sensors[s].distance;
    d.Seen = r.Seen;
    robots.push_back(d);
  }
  return robots;
}

void CArenaView::FitWorld() {
  Zoom = 1.0;
  Pan = {};
  update();
}

void CArenaView::RecordTrails() {
  if (!Sim) return;
  for (std::size_t i = 0; i < Sim->RobotCount(); ++i) {
    const CRobot& r = Sim->Robot(i);
    AddTrailPoint(i, r.Center, Sim->SimulatedSeconds(), (r.Events & kEventReturn) != 0);
  }
}

// The old trail is dropped before the point is checked, so a new run begins even if its first
// point is unusable. Now only rises here; going back in time needs ClearTrails, or earlier points
// would be aged against a later clock.
void CArenaView::AddTrailPoint(std::size_t robot, CVec2 at, double time, bool newRun) {
  if (robot >= Trails.size()) Trails.resize(robot + 1);
  std::vector<CTrailPoint>& t = Trails[robot];
  if (newRun) t.clear();
  // A point without a finite time or place (a damaged trace) can be neither
  // aged nor drawn: it is left out.
  if (!std::isfinite(time) || !std::isfinite(at.X) || !std::isfinite(at.Z)) return;
  Now = std::max(Now, time);
  if (!t.empty()) {
    const CVec2 d = at - t.back().At;
    // The limit is a squared distance: 0.02 in world units. With steps of 0.015 the first is
    // skipped (0.000225) and the second, now 0.03 away, is stored (0.0009). Now has already
    // advanced, so the trail of a robot at rest still fades.
    if (Dot(d, d) < 0.0004) return;
  }
  t.push_back({at, time});
  Forget(t);
}

void CArenaView::Forget(std::vector<CTrailPoint>& t) const {
  // Points faded out entirely go (the one where the oldest piece begins
  // stays), in batches so that a tick does not move the whole trail; the
  // oldest quarter of a trail that grows too long goes too.
  std::size_t gone = 0;
  while (gone + 1 < t.size() && t[gone + 1].Time < Now - FadeSeconds) ++gone;
  // With 20001 unfaded points, 5001 go and 15000 stay, so the next cut is 5000 points away.
  if (t.size() - gone > kTrailPoints) gone = t.size() - kTrailPoints * 3 / 4;
  // Short trails are trimmed once more than half is stale: of 10 points, 6 stale ones go but 5
  // wait. With nothing stale neither test holds.
  if (gone >= 1024 || gone * 2 > t.size())
    t.erase(t.begin(), t.begin() + static_cast<std::ptrdiff_t>(gone));
}

void CArenaView::ClearTrails() {
  for (std::vector<CTrailPoint>& t : Trails) t.clear();
  Now = 0.0;
  update();
}

// The lower bound keeps the division by FadeSeconds in PaintTrails meaningful; a NaN also ends up
// as 0.1. A longer time cannot bring back points that Forget has already erased.
void CArenaView::SetTrailSeconds(double seconds) {
  FadeSeconds = std::max(0.1, seconds);
  update();
}

// An index without a trail selects nothing. The callback is not run from here, only from a click,
// so a callback may call Select without looping.
void CArenaView::Select(int robot) {
  Chosen = robot >= 0 && robot < static_cast<int>(Trails.size()) ? robot : -1;
  update();
}

// While a robot is followed, View cancels Pan, but drags still add to it. Resetting it on leaving
// keeps that unseen sum from suddenly shifting the picture.
void CArenaView::SetFollow(bool follow) {
  Follow = follow;
  if (!follow) Pan = {};
  update();
}

QTransform CArenaView::View() const {
  const CWorld* world = Shown();
  if (!world) return {};
  QTransform zoom;
  // QTransform applies the last of these calls first: the widget's centre moves to the origin, the
  // scale acts, then the centre moves back plus Pan. A view point p lands at c + Pan + Zoom * (p -
  // c); at Zoom 2 in a 400 wide widget, x = 300 goes to 400.
  zoom.translate(width() * 0.5 + Pan.x(), height() * 0.5 + Pan.y());
  zoom.scale(Zoom, Zoom);
  zoom.translate(-width() * 0.5, -height() * 0.5);
  QTransform view = WorldToView(WorldBounds(*world), width(), height()) * zoom;
  std::vector<CRobotDrawing> robots;
  if (Follow) robots = Drawings();
  if (Chosen >= 0 && static_cast<std::size_t>(Chosen) < robots.size()) {
    const QPointF at = view.map(P(robots[static_cast<std::size_t>(Chosen)].Center));
    // Multiplying on the right adds the shift after everything else, so the robot lands in the
    // middle whatever Pan is.
    view *= QTransform::fromTranslate(width() * 0.5 - at.x(), height() * 0.5 - at.y());
  }
  return view;
}

void CArenaView::PaintTrails(QPainter& painter, const QTransform& view) const {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  for (std::size_t i = 0; i < Trails.size(); ++i) {
    const std::vector<CTrailPoint>& t = Trails[i];
    // Pieces of one fading step each: older pieces paler.
    QPolygonF line;
    int step = -1;
    // Draws the points gathered so far in the shade of their step: step 0 is opaque, step 7 has
    // alpha 1 - 7/8 = 0.125. A single point makes no line and is skipped.
    auto flush = [&] {
      if (line.size() < 2 || step < 0) return;
      QColor colour = RunColour(i);
      colour.setAlphaF(static_cast<float>(1.0 - static_cast<double>(step) / kFadeSteps));
      painter.setPen(QPen(colour, 1.4));
      painter.drawPolyline(line);
    };
    for (std::size_t k = 0; k < t.size(); ++k) {
      const double age = (Now - t[k].Time) / FadeSeconds;
      if (!(age < 1.0)) continue;  // faded out (or not a number)
      const int s = std::min(static_cast<int>(std::max(age, 0.0) * kFadeSteps), kFadeSteps - 1);
      if (s != step && !line.isEmpty()) {
        flush();
        // The next piece starts at the last point of the one before, otherwise a gap would show at
        // each change of shade.
        const QPointF last = line.back();
        line.clear();
        line << last;
      }
      step = s;
      line << view.map(P(t[k].At));
    }
    flush();
  }
  painter.restore();
}

void CArenaView::PaintRobots(QPainter& painter, const QTransform& view) const {
  painter.setRenderHint(QPainter::Antialiasing);
  const std::vector<CRobotDrawing> robots = Drawings();
  for (std::size_t i = 0; i < robots.size(); ++i) {
    const CRobotDrawing& r = robots[i];
    const CRotation heading = CRotation::FromDegrees(r.Heading);
    for (int s = 0; s < kSensorCount; ++s) {
      const CVec2 from = r.Center + heading.Apply(Layout.Rim[s]);
      const double d = r.Distance[s];
      // kNoObstacle is a marker, not a length: such a ray is drawn thin and out to the full sensor
      // range.
      const double length = d == kNoObstacle ? Layout.Range : d;
      const CVec2 to = from + heading.Apply(Layout.Direction[s]) * length;
      painter.setPen(QPen(SeenColour(r.Seen[s]), d == kNoObstacle ? 1.0 : 2.0));
      painter.drawLine(view.map(P(from)), view.map(P(to)));
    }
    PaintRobot(painter, r.Center, r.Heading, Layout.Radius, view, QColor(200, 60, 40));
    if (static_cast<int>(i) == Chosen) {
      // For a uniform scale the determinant is its square, negative if the view mirrors an axis:
      // 50 pixels a unit gives 2500 or -2500, and 50 here. The ring then stays 5 pixels outside
      // the robot at every zoom.
      const double scale = std::sqrt(std::fabs(view.determinant()));
      painter.setPen(QPen(QColor(20, 110, 220), 2.0, Qt::DashLine));
      painter.setBrush(Qt::NoBrush);
      const double ring = Layout.Radius * scale + 5.0;
      painter.drawEllipse(view.map(P(r.Center)), ring, ring);
    }
  }
}

void CArenaView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const CWorld* world = Shown();
  if (!world) {
    painter.fillRect(rect(), QColor(225, 225, 220));
    return;
  }
  const QTransform view = View();
  const qreal dpr = devicePixelRatioF();
  // The image is held in device pixels while painting uses widget coordinates, hence the size
  // times dpr. In follow mode the view moves with the robot, so the background is redrawn whenever
  // it has moved.
  if (Background.size() != size() * dpr || BackgroundView != view) {
    Background = QImage(size() * dpr, QImage::Format_RGB32);
    Background.setDevicePixelRatio(dpr);
    Background.fill(QColor(225, 225, 220));
    QPainter worldPainter(&Background);
    PaintWorld(worldPainter, *world, view);
    BackgroundView = view;
  }
  painter.drawImage(0, 0, Background);
  PaintTrails(painter, view);
  PaintRobots(painter, view);
}

void CArenaView::wheelEvent(QWheelEvent* event) {
  // A usual wheel notch reports 120, which gives a factor of about 1.2.
  const double factor = std::pow(1.0015, event->angleDelta().y());
  const double next = std::clamp(Zoom * factor, 0.2, 200.0);
  // Keep the point under the pointer in place.
  const QPointF c(width() * 0.5, height() * 0.5);
  const QPointF p = event->position();
  // Solves View's formula for the Pan that leaves p where it is. With p - c = 100, no pan and zoom
  // 1 to 2, Pan becomes -100: the point scales to 200 and shifts back to 100. It uses the clamped
  // zoom, so at a limit nothing drifts, and must run before Zoom changes.
  Pan = (p - c) - (p - c - Pan) * (next / Zoom);
  Zoom = next;
  update();
}

// The hit test runs in world units, so its margin grows with the zoom. Where robots overlap the
// lowest index wins, and a click on empty ground keeps the selection.
void CArenaView::mousePressEvent(QMouseEvent* event) {
  DragFrom = event->position();
  // A click on a robot (or just beside it) selects it.
  const QPointF at = View().inverted().map(event->position());
  const std::vector<CRobotDrawing> robots = Drawings();
  for (std::size_t i = 0; i < robots.size(); ++i) {
    const double dx = at.x() - robots[i].Center.X, dz = at.y() - robots[i].Center.Z;
    if (std::hypot(dx, dz) <= Layout.Radius * 1.5) {
      Select(static_cast<int>(i));
      if (Selecting) Selecting(Chosen);
      return;
    }
  }
}

void CArenaView::mouseMoveEvent(QMouseEvent* event) {
  if (!(event->buttons() & Qt::LeftButton)) return;
  Pan += event->position() - DragFrom;
  DragFrom = event->position();
  update();
}

void CArenaView::resizeEvent(QResizeEvent*) { update(); }

QWidget* MakeTrailControl(CArenaView* view, QWidget* parent, std::function<void()> changed) {
  auto* seconds = new QSpinBox(parent);
  seconds->setObjectName("trailSeconds");
  seconds->setRange(1, 3600);
  seconds->setPrefix("trail ");
  seconds->setSuffix(" s");
  seconds->setToolTip("Trails fade out over this many simulated seconds");
  seconds->setValue(static_cast<int>(std::clamp(view->TrailSeconds(), 1.0, 3600.0)));
  seconds->setFocusPolicy(Qt::ClickFocus);
  // Connected after setValue, so filling in the start value does not run `changed`. Naming the
  // view as context ends the connection when the view is destroyed.
  QObject::connect(seconds, &QSpinBox::valueChanged, view, [view, changed](int s) {
    view->SetTrailSeconds(s);
    if (changed) changed();
  });
  return seconds;
}
