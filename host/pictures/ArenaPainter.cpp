#include "ArenaPainter.h"

#include <QPainterPath>
#include <QPolygonF>
#include <QRadialGradient>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <numbers>

#include "LineRaster.h"

namespace {

QPointF P(CVec2 v) { return {v.X, v.Z}; }

// Points of a path drawn at once: an opaque line in short pieces (the
// stroker's cost grows faster than the length it strokes at once); a
// translucent one in longer pieces, since where two pieces meet the line is
// laid twice and shows a little darker.
constexpr std::size_t kOpaquePiece = 32;
constexpr std::size_t kTranslucentPiece = 256;

// How far (in pixels) a point may lie off the line drawn past it: a point
// that close to the straight line between the points kept around it adds a
// join to stroke but changes nothing one could see. A straight stretch
// replaces at most kLongestStretch points, so that the check stays short.
constexpr double kPathTolerance = 0.1;
constexpr std::size_t kLongestStretch = 16;

// Whether every point of `left` (each less the point a stretch starts
// from) lies within kPathTolerance of the straight line from that point to
// the one `d` further on.
bool Straight(const std::vector<QPointF>& left, QPointF d) {
  const double length = QPointF::dotProduct(d, d);
  for (const QPointF& e : left) {
    const double t = length > 0.0 ? std::clamp(QPointF::dotProduct(e, d) / length, 0.0, 1.0) : 0.0;
    const QPointF off = e - t * d;
    if (QPointF::dotProduct(off, off) > kPathTolerance * kPathTolerance) return false;
  }
  return true;
}

// A view's map of points, worked out inline for the views of pictures (a
// scale and a move) with the same products and sums as QTransform::map.
class CViewMap {
 public:
  explicit CViewMap(const QTransform& view)
      : View(view),
        Scaled(view.type() <= QTransform::TxScale),
        Sx(view.m11()),
        Sy(view.m22()),
        Dx(view.dx()),
        Dy(view.dy()) {}
  QPointF operator()(CVec2 v) const {
    return Scaled ? QPointF(Sx * v.X + Dx, Sy * v.Z + Dy) : View.map(P(v));
  }

 private:
  const QTransform& View;
  const bool Scaled;
  const double Sx, Sy, Dx, Dy;
};

// Which of a path's points are drawn: the first, the last, and each one
// that the straight line from the last point kept to the next would pass
// farther than kPathTolerance from, it or one left out since (or that ends
// a stretch of kLongestStretch). Indices into the path.
std::vector<std::uint32_t> KeptPoints(const std::vector<CVec2>& points, const QTransform& view) {
  std::vector<std::uint32_t> kept;
  if (points.size() < 2) return kept;
  // The last point kept, and those that may be left out since, each less
  // it (worked out once, not at every check).
  const CViewMap map(view);
  QPointF from = map(points.front()), last = from;
  std::vector<QPointF> left;
  left.reserve(kLongestStretch);
  kept.push_back(0);
  for (std::size_t i = 1; i < points.size(); ++i) {
    const QPointF p = map(points[i]);
    // The point before p may go when the line from the last kept point to p
    // passes close enough to it and to the others left out since.
    if (!left.empty() && (left.size() >= kLongestStretch || !Straight(left, p - from))) {
      kept.push_back(static_cast<std::uint32_t>(i - 1));
      left.clear();
      from = last;
    }
    left.push_back(p - from);
    last = p;
  }
  kept.push_back(static_cast<std::uint32_t>(points.size() - 1));
  return kept;
}

// The pen's width for a run: the robot's newest run the widest.
double RunWidth(const std::vector<CRobotPath>& paths, const CRunStroke& s) {
  return s.Run + 1 == paths[s.Robot].Runs.size() ? 2.0 : 1.5;
}

// The pixels a painter draws on when it draws into an RGB32 image, moved at
// most, within one rectangle: where CLineRaster can stroke in its place.
bool RasterTarget(QPainter& painter, QImage*& image, QPointF& offset, QRect& clip) {
  QPaintDevice* device = painter.device();
  if (!device || device->devType() != QInternal::Image) return false;
  image = static_cast<QImage*>(device);
  const QTransform t = painter.deviceTransform();
  if (image->format() != QImage::Format_RGB32 || t.type() > QTransform::TxTranslate) return false;
  offset = QPointF(t.dx(), t.dy());
  clip = image->rect();
  if (painter.hasClipping()) {
    // A clip in whole pixels, as the painter's clip rectangles in a band are.
    const QRegion region = painter.clipRegion();
    if (region.rectCount() > 1 || t.dx() != std::floor(t.dx()) || t.dy() != std::floor(t.dy()))
      return false;
    clip &= region.boundingRect().translated(static_cast<int>(t.dx()), static_cast<int>(t.dy()));
  }
  return true;
}

// Which sides of `r` point p lies beyond (one bit a side): a segment whose
// two ends share a bit lies wholly outside r.
int Beyond(const QPointF& p, const QRectF& r) {
  return (p.x() < r.left() ? 1 : 0) | (p.x() > r.right() ? 2 : 0) | (p.y() < r.top() ? 4 : 0) |
         (p.y() > r.bottom() ? 8 : 0);
}

// The painter's clip widened by `margin` (a pen's reach), or an empty
// rectangle when nothing is clipped: what lies wholly beyond it draws nothing.
QRectF ClipReach(const QPainter& painter, double margin) {
  if (!painter.hasClipping()) return {};
  return painter.clipBoundingRect().adjusted(-margin, -margin, margin, margin);
}

// Whether points (all of a shape's corners) lie wholly beyond one side of a
// clip's reach; never when there is no clip.
bool BeyondReach(const QRectF& reach, std::initializer_list<QPointF> points) {
  if (reach.isNull()) return false;
  int common = ~0;
  for (const QPointF& p : points) common &= Beyond(p, reach);
  return common != 0;
}

// A path's kept points (KeptPoints) stroked with the painter's pen, in the
// view, in pieces each starting where the last ended. Under a clip, a piece
// is stroked only from its first to its last segment that comes within the
// pen's reach of the clip: what is left out, with the ends it leaves, lies
// wholly outside the clip and draws nothing there. `line` is scratch space.
void StrokeKept(QPainter& painter, const std::vector<CVec2>& points,
                const std::vector<std::uint32_t>& kept, const QTransform& view, QPolygonF& line) {
  const bool clipped = painter.hasClipping();
  const QRectF reach = ClipReach(painter, painter.pen().widthF() + 2.0);
  const std::size_t length =
      painter.pen().color().alpha() == 255 ? kOpaquePiece : kTranslucentPiece;
  for (std::size_t first = 0; first + 1 < kept.size(); first += length - 1) {
    const std::size_t end = std::min(kept.size(), first + length);
    line.clear();
    for (std::size_t k = first; k < end; ++k) line << view.map(P(points[kept[k]]));
    if (!clipped) {
      painter.drawPolyline(line);
      continue;
    }
    qsizetype from = -1, to = -1;  // the first and last segment within reach
    for (qsizetype k = 0, beyond = Beyond(line[0], reach); k + 1 < line.size(); ++k) {
      const int next = Beyond(line[k + 1], reach);
      if ((beyond & next) == 0) {
        if (from < 0) from = k;
        to = k;
      }
      beyond = next;
    }
    if (from >= 0) painter.drawPolyline(line.constData() + from, static_cast<int>(to - from + 2));
  }
}

// The path with the painter's pen, in the view, as StrokeKept draws it.
void StrokePath(QPainter& painter, const std::vector<CVec2>& points, const QTransform& view,
                QPolygonF& line) {
  StrokeKept(painter, points, KeptPoints(points, view), view, line);
}

// Width of the obstacles' outline, in pixels.
constexpr double kObstacleOutline = 1.5;

// Turns a box's corners (in the picture) into the shape its outline covers
// when the outline covers the whole box: each edge moved out by half the
// outline's width, the corners cut off as the pen's bevel joins cut them.
// False, with the corners left, when an edge is too short to have a side.
bool CoveredByOutline(QPolygonF& corners) {
  double area = 0.0;
  for (int k = 0; k < 4; ++k) {
    const QPointF a = corners[k], b = corners[(k + 1) % 4];
    area += a.x() * b.y() - b.x() * a.y();
  }
  const double side = area > 0.0 ? 1.0 : -1.0;
  QPointF out[4];  // each edge's outward normal, half the outline long
  for (int k = 0; k < 4; ++k) {
    const QPointF d = corners[(k + 1) % 4] - corners[k];
    const double length = std::hypot(d.x(), d.y());
    if (!(length > 1e-6)) return false;
    out[k] = QPointF(d.y(), -d.x()) * (side * kObstacleOutline * 0.5 / length);
  }
  QPolygonF shape;
  for (int k = 0; k < 4; ++k) shape << corners[k] + out[(k + 3) % 4] << corners[k] + out[k];
  corners = shape;
  return true;
}

}  // namespace

QRectF WorldBounds(const CWorld& w) {
  const CWorldRect r = ArenaBounds(w);
  return QRectF(r.X, r.Z, r.Width, r.Height);
}

QTransform WorldToView(const QRectF& b, double width, double height) {
  const double scale = std::min(width / b.width(), height / b.height());
  // Seen from above with the start heading up: x and z both grow towards the
  // picture's top left, a half turn of the plain (x right, z down) drawing.
  QTransform t;
  t.translate(width * 0.5, height * 0.5);
  t.scale(-scale, -scale);
  t.translate(-b.center().x(), -b.center().y());
  return t;
}

QColor RunColour(std::size_t run) {
  const double hue = std::fmod(0.6 + 0.61803398875 * static_cast<double>(run), 1.0);
  return QColor::fromHsvF(static_cast<float>(hue), 0.85f, 0.8f);
}

namespace {

// The number of parts of one kind to draw, and the world index of the i-th:
// all of them without a selection.
std::size_t Count(std::size_t all, const CWorldParts* only,
                  std::vector<std::uint32_t> CWorldParts::*kind) {
  return only ? (only->*kind).size() : all;
}
std::size_t Index(std::size_t i, const CWorldParts* only,
                  std::vector<std::uint32_t> CWorldParts::*kind) {
  return only ? (only->*kind)[i] : i;
}

// The reach of the obstacles' and walls' pens beyond their shapes, pixels.
double PartsMargin(const QTransform& view) {
  const double scale = std::sqrt(std::fabs(view.determinant()));
  return std::max({2.0, 0.08 * scale, kObstacleOutline}) + 2.0;
}

}  // namespace

std::vector<CWorldParts> WorldPartsInBands(const CWorld& w, const QTransform& view, int rows,
                                           int count) {
  std::vector<CWorldParts> bands(static_cast<std::size_t>(std::max(count, 0)));
  const double margin = PartsMargin(view);
  // Each part goes in every band its rows (with the pens' reach) meet, in
  // the world's order.
  auto add = [&](std::vector<std::uint32_t> CWorldParts::*kind, std::size_t index, double y0,
                 double y1) {
    const double lo = std::floor((y0 - margin) / rows), hi = std::floor((y1 + margin) / rows);
    if (!(lo <= hi)) return;  // not a number: drawn nowhere, as the painter would
    const int first = static_cast<int>(std::clamp(lo, 0.0, double(count)));
    const int last = static_cast<int>(std::clamp(hi, -1.0, double(count - 1)));
    for (int b = first; b <= last; ++b)
      (bands[static_cast<std::size_t>(b)].*kind).push_back(static_cast<std::uint32_t>(index));
  };
  for (std::size_t i = 0; i < w.Walls.size(); ++i) {
    const double a = view.map(P(w.Walls[i].From)).y(), b = view.map(P(w.Walls[i].To)).y();
    add(&CWorldParts::Walls, i, std::min(a, b), std::max(a, b));
  }
  for (std::size_t i = 0; i < w.Boxes.size(); ++i) {
    CVec2 c[4];
    BoxCorners(w.Boxes[i], c);
    double y0 = std::numeric_limits<double>::infinity(), y1 = -y0;
    for (CVec2 p : c) {
      const double y = view.map(P(p)).y();
      y0 = std::min(y0, y), y1 = std::max(y1, y);
    }
    add(&CWorldParts::Boxes, i, y0, y1);
  }
  const double scale = std::sqrt(std::fabs(view.determinant()));
  for (std::size_t i = 0; i < w.Cylinders.size(); ++i) {
    const double y = view.map(P(w.Cylinders[i].Center)).y();
    const double r = w.Cylinders[i].Radius * scale + kObstacleOutline * 0.5;
    add(&CWorldParts::Cylinders, i, y - r, y + r);
  }
  return bands;
}

namespace {

// A light's glow at its centre (its edge: the same colour, clear).
QColor GlowColour(const CLight& l, bool edge = false) {
  return QColor(255, 230, 90, edge ? 0 : static_cast<int>(std::min(1.0, l.Intensity) * 150));
}

}  // namespace

void PaintWorld(QPainter& painter, const CWorld& w, const QTransform& view,
                const CWorldParts* only) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  const double scale = std::sqrt(std::fabs(view.determinant()));
  QPen wallPen(QColor(40, 40, 40), std::max(2.0, 0.08 * scale));
  wallPen.setCapStyle(Qt::RoundCap);
  const QRectF arena(w.Arena.Center.X - w.Arena.Size.X * 0.5,
                     w.Arena.Center.Z - w.Arena.Size.Z * 0.5, w.Arena.Size.X, w.Arena.Size.Z);
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(250, 250, 245));
  painter.drawPolygon(view.map(QPolygonF(arena)));
  // Light stays inside the arena's walls. Drawn straight into a picture's
  // band, a glow is laid pixel by pixel within the walls (the pixels whose
  // centres lie inside them, as a clip to their outline takes them).
  QImage* image = nullptr;
  QPointF offset;
  QRect clip;
  if (RasterTarget(painter, image, offset, clip)) {
    if (w.Arena.Walled) {
      const QRectF walls = view.mapRect(arena).translated(offset);
      clip &= QRect(QPoint(static_cast<int>(std::ceil(walls.left() - 0.5)),
                           static_cast<int>(std::ceil(walls.top() - 0.5))),
                    QPoint(static_cast<int>(std::ceil(walls.right() - 0.5)) - 1,
                           static_cast<int>(std::ceil(walls.bottom() - 0.5)) - 1));
    }
    for (const CLight& l : w.Lights)
      LayGlow(*image, clip, view.map(P(l.Position)) + offset, l.Reach * scale, GlowColour(l));
  } else {
    painter.save();
    if (w.Arena.Walled) {
      QPainterPath inside;
      inside.addPolygon(view.map(QPolygonF(arena)));
      painter.setClipPath(inside, Qt::IntersectClip);
    }
    for (const CLight& l : w.Lights) {
      const QPointF c = view.map(P(l.Position));
      const double r = l.Reach * scale;
      QRadialGradient glow(c, r);
      glow.setColorAt(0.0, GlowColour(l));
      glow.setColorAt(1.0, GlowColour(l, true));
      painter.setBrush(glow);
      painter.drawEllipse(c, r, r);
    }
    painter.restore();
  }
  if (w.Arena.Walled) {
    painter.setPen(wallPen);
    painter.setBrush(Qt::NoBrush);
    painter.drawPolygon(view.map(QPolygonF(arena)));
  }
  // Under a clip (a band of the picture), what lies wholly outside it is
  // left out: it would draw nothing there.
  const QRectF reach = ClipReach(painter, PartsMargin(view));
  painter.setPen(wallPen);
  for (std::size_t i = 0, n = Count(w.Walls.size(), only, &CWorldParts::Walls); i < n; ++i) {
    const CWall& wall = w.Walls[Index(i, only, &CWorldParts::Walls)];
    const QPointF from = view.map(P(wall.From)), to = view.map(P(wall.To));
    if (!BeyondReach(reach, {from, to})) painter.drawLine(from, to);
  }
  // An obstacle no wider than its outline is all outline: drawn as the
  // shape the outline covers, filled, which looks the same and costs a
  // fraction of stroking it (a world of 100,000 obstacles seen whole).
  const QColor outline(60, 60, 80);
  const QPen obstaclePen(outline, kObstacleOutline);
  const QBrush boxBrush(QColor(150, 155, 175)), cylinderBrush(QColor(140, 170, 140));
  int styled = -1;  // whether the painter is set for an outline-covered shape, -1 for neither
  auto style = [&](bool covered, const QBrush& fill) {
    if (styled == static_cast<int>(covered)) return;
    styled = covered;
    painter.setPen(covered ? QPen(Qt::NoPen) : obstaclePen);
    painter.setBrush(covered ? QBrush(outline) : fill);
  };
  for (std::size_t i = 0, n = Count(w.Boxes.size(), only, &CWorldParts::Boxes); i < n; ++i) {
    const CBox& b = w.Boxes[Index(i, only, &CWorldParts::Boxes)];
    CVec2 c[4];
    BoxCorners(b, c);
    QPolygonF poly;
    for (CVec2 p : c) poly << view.map(P(p));
    if (BeyondReach(reach, {poly[0], poly[1], poly[2], poly[3]})) continue;
    const bool covered = std::min(b.Size.X, b.Size.Z) * 0.5 * scale <= kObstacleOutline * 0.5 &&
                         CoveredByOutline(poly);
    style(covered, boxBrush);
    painter.drawPolygon(poly);
  }
  // A covered cylinder's disc, at most a pixel or two across, as a polygon
  // of 16 sides (within 2 % of its radius of the circle): cheaper than an ellipse.
  constexpr int kDiscSides = 16;
  QPolygonF disc(kDiscSides);
  QPointF around[kDiscSides];
  for (int k = 0; k < kDiscSides; ++k) {
    const double a = 2.0 * std::numbers::pi * k / kDiscSides;
    around[k] = QPointF(std::cos(a), std::sin(a));
  }
  styled = -1;
  for (std::size_t i = 0, n = Count(w.Cylinders.size(), only, &CWorldParts::Cylinders); i < n;
       ++i) {
    const CCylinder& c = w.Cylinders[Index(i, only, &CWorldParts::Cylinders)];
    const double r = c.Radius * scale;
    const bool covered = r <= kObstacleOutline * 0.5;
    const QPointF centre = view.map(P(c.Center));
    const double drawn = covered ? r + kObstacleOutline * 0.5 : r;
    if (BeyondReach(reach, {centre - QPointF(drawn, drawn), centre + QPointF(drawn, drawn)}))
      continue;
    style(covered, cylinderBrush);
    if (!covered) {
      painter.drawEllipse(centre, r, r);
      continue;
    }
    for (int k = 0; k < kDiscSides; ++k) disc[k] = centre + around[k] * drawn;
    painter.drawPolygon(disc);
  }
  painter.setPen(QPen(QColor(150, 110, 0), 1.5));
  painter.setBrush(QColor(255, 210, 40));
  for (const CLight& l : w.Lights) painter.drawEllipse(view.map(P(l.Position)), 6.0, 6.0);
  painter.setPen(QPen(QColor(0, 0, 0), 1.5));
  painter.setBrush(Qt::NoBrush);
  for (const CRobotStart& r : w.Robots) {
    const QPointF c = view.map(P(r.Position));
    painter.drawLine(c + QPointF(-5, 0), c + QPointF(5, 0));
    painter.drawLine(c + QPointF(0, -5), c + QPointF(0, 5));
  }
  painter.restore();
}

void PaintPaths(QPainter& painter, const std::vector<CRobotPath>& paths, const QTransform& view) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setBrush(Qt::NoBrush);
  std::size_t run = 0;
  QPolygonF line;
  line.reserve(static_cast<qsizetype>(kTranslucentPiece));
  for (const CRobotPath& path : paths) {
    for (const std::vector<CVec2>& points : path.Runs) {
      QPen pen(RunColour(run++), 1.3);
      pen.setJoinStyle(Qt::RoundJoin);
      painter.setPen(pen);
      StrokePath(painter, points, view, line);
    }
  }
  painter.restore();
}

void PaintRobot(QPainter& painter, CVec2 center, double headingDegrees, double radius,
                const QTransform& view, const QColor& colour) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  const double scale = std::sqrt(std::fabs(view.determinant()));
  const CRotation h = CRotation::FromDegrees(headingDegrees);
  const QPointF c = view.map(P(center));
  painter.setPen(QPen(colour.darker(160), 1.5));
  QColor fill = colour;
  fill.setAlpha(160);
  painter.setBrush(fill);
  painter.drawEllipse(c, radius * scale, radius * scale);
  painter.drawLine(c, view.map(P(center + h.Apply({0.0, radius}))));
  painter.restore();
}

std::vector<CRunStroke> LastRuns(const std::vector<CRobotPath>& paths, std::size_t count) {
  std::vector<CRunStroke> strokes;
  const bool several = paths.size() > 1;
  for (std::size_t i = 0; i < paths.size(); ++i) {
    const std::size_t runs = paths[i].Runs.size();
    const std::size_t first = runs > count ? runs - count : 0;
    for (std::size_t k = first; k < runs; ++k) {
      QColor colour = RunColour(several ? i : k);
      if (several) {
        // Older runs paler: the newest full, the oldest shown at a third.
        const double age = static_cast<double>(runs - 1 - k) / static_cast<double>(count);
        colour.setAlphaF(static_cast<float>(1.0 - age * 0.67));
      }
      strokes.push_back({i, k, colour});
    }
  }
  // Oldest first, so that every robot's newest run is on top.
  std::stable_sort(strokes.begin(), strokes.end(), [&](const CRunStroke& a, const CRunStroke& b) {
    return paths[a.Robot].Runs.size() - a.Run > paths[b.Robot].Runs.size() - b.Run;
  });
  return strokes;
}

std::vector<std::vector<std::uint32_t>> RunKept(const std::vector<CRobotPath>& paths,
                                                const std::vector<CRunStroke>& runs,
                                                const QTransform& view) {
  std::vector<std::vector<std::uint32_t>> kept;
  for (const CRunStroke& s : runs) kept.push_back(KeptPoints(paths[s.Robot].Runs[s.Run], view));
  return kept;
}

void PaintRuns(QPainter& painter, const std::vector<CRobotPath>& paths,
               const std::vector<CRunStroke>& runs, const QTransform& view) {
  PaintRuns(painter, paths, runs, RunKept(paths, runs, view), view);
}

std::vector<std::vector<QPointF>> RunLines(const std::vector<CRobotPath>& paths,
                                           const std::vector<CRunStroke>& runs,
                                           const std::vector<std::vector<std::uint32_t>>& kept,
                                           const QTransform& view) {
  std::vector<std::vector<QPointF>> lines(runs.size());
  const CViewMap map(view);
  for (std::size_t i = 0; i < runs.size(); ++i) {
    const std::vector<CVec2>& points = paths[runs[i].Robot].Runs[runs[i].Run];
    std::vector<QPointF>& line = lines[i];
    if (points.size() == 1) line.push_back(map(points.front()));  // a dot
    line.reserve(kept[i].size());
    for (std::uint32_t k : kept[i]) line.push_back(map(points[k]));
  }
  return lines;
}

void PaintRuns(QPainter& painter, const std::vector<CRobotPath>& paths,
               const std::vector<CRunStroke>& runs,
               const std::vector<std::vector<std::uint32_t>>& kept, const QTransform& view) {
  PaintRuns(painter, paths, runs, kept, view, RunLines(paths, runs, kept, view));
}

void PaintRuns(QPainter& painter, const std::vector<CRobotPath>& paths,
               const std::vector<CRunStroke>& runs,
               const std::vector<std::vector<std::uint32_t>>& kept, const QTransform& view,
               const std::vector<std::vector<QPointF>>& lines) {
  QImage* image = nullptr;
  QPointF offset;
  QRect clip;
  if (RasterTarget(painter, image, offset, clip)) {
    // Each run stroked in the pieces StrokeKept draws it in (where a path
    // goes over the same ground again, the pieces lay it again, as there).
    CLineRaster raster(*image, clip, offset);
    for (std::size_t i = 0; i < runs.size(); ++i) {
      const CRunStroke& s = runs[i];
      const std::vector<QPointF>& line = lines[i];
      const double width = RunWidth(paths, s);
      const std::size_t piece = s.Colour.alpha() == 255 ? kOpaquePiece : kTranslucentPiece;
      for (std::size_t first = 0; first < line.size(); first += piece - 1) {
        const std::size_t count = std::min(line.size() - first, piece);
        raster.Stroke(line.data() + first, count, width, s.Colour);
        if (first + count >= line.size()) break;
      }
    }
    return;
  }
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setBrush(Qt::NoBrush);
  for (std::size_t i = 0; i < runs.size(); ++i) {
    const CRunStroke& s = runs[i];
    const std::vector<CVec2>& points = paths[s.Robot].Runs[s.Run];
    QPen pen(s.Colour, RunWidth(paths, s));
    pen.setJoinStyle(Qt::RoundJoin);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    QPolygonF line;
    if (points.size() == 1) {  // a run that never moved: a dot
      line << view.map(P(points.front())) << view.map(P(points.front()));
      painter.drawPolyline(line);
    }
    StrokeKept(painter, points, kept[i], view, line);
  }
  painter.restore();
}

namespace {

// The shade's alpha for a cell visited `count` times (not 0) when the most
// visited was `most` times, given as log1p(most).
int VisitAlpha(std::uint32_t count, double mostLog) {
  const double share = std::log1p(static_cast<double>(count)) / mostLog;
  return static_cast<int>(std::lround(35.0 + 145.0 * share));
}

}  // namespace

QColor VisitShade(std::uint32_t count, std::uint32_t most) {
  if (count == 0 || most == 0) return QColor(0, 0, 0, 0);
  return QColor(60, 70, 105, VisitAlpha(count, std::log1p(static_cast<double>(most))));
}

QImage VisitShadeImage(const CVisitMap& visits) {
  // A byte a cell, the index of its colour: every shade is one colour at
  // some alpha, so the alpha serves as the index (0 is the transparent
  // colour of a cell never visited). A quarter of the memory of the colours
  // themselves, drawn the same.
  QImage shade(visits.Columns(), visits.Rows(), QImage::Format_Indexed8);
  const QColor seen = VisitShade(1, 1);
  QList<QRgb> colours(256);
  for (int alpha = 0; alpha < 256; ++alpha)
    colours[alpha] =
        alpha == 0 ? VisitShade(0, 1).rgba() : qRgba(seen.red(), seen.green(), seen.blue(), alpha);
  shade.setColorTable(colours);
  const double mostLog = std::log1p(static_cast<double>(visits.Most()));
  for (int r = 0; r < visits.Rows(); ++r) {
    uchar* row = shade.scanLine(r);
    for (int c = 0; c < visits.Columns(); ++c) {
      const std::uint32_t count = visits.Count(c, r);
      row[c] =
          static_cast<uchar>(count == 0 || visits.Most() == 0 ? 0 : VisitAlpha(count, mostLog));
    }
  }
  return shade;
}

void PaintVisits(QPainter& painter, const CVisitMap& visits, const QTransform& view) {
  if (visits.Empty()) return;
  PaintVisits(painter, visits, view, VisitShadeImage(visits));
}

void PaintVisits(QPainter& painter, const CVisitMap& visits, const QTransform& view,
                 const QImage& shade) {
  if (visits.Empty()) return;
  // Image row r, column c is the cell at x0 + c * width, z0 + r * depth: the
  // view turns it as it turns the world.
  painter.save();
  // Under a clip (a band of the picture) only the rows of cells it can show,
  // made ready for drawing: not the whole shade again for every band.
  int first = 0, last = visits.Rows() - 1;
  if (painter.hasClipping() && visits.CellDepth() > 0.0) {
    const QRectF seen = view.inverted().mapRect(painter.clipBoundingRect());
    first = std::max(
        first, static_cast<int>(std::floor((seen.top() - visits.Z0()) / visits.CellDepth())) - 1);
    last = std::min(
        last, static_cast<int>(std::floor((seen.bottom() - visits.Z0()) / visits.CellDepth())) + 1);
  }
  painter.setTransform(view, true);
  if (first <= last)
    painter.drawImage(
        QRectF(visits.X0(), visits.Z0() + first * visits.CellDepth(),
               visits.Columns() * visits.CellWidth(), (last - first + 1) * visits.CellDepth()),
        shade.copy(0, first, shade.width(), last - first + 1)
            .convertToFormat(QImage::Format_ARGB32_Premultiplied));
  painter.restore();
}
