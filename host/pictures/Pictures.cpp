#include "Pictures.h"

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "ArenaPainter.h"
#include "GuiApplication.h"

namespace {

bool Save(const QImage& image, const std::string& path, std::string& error) {
  if (image.save(QString::fromStdString(path), "PNG")) return true;
  error = path + ": cannot write the picture";
  return false;
}

}  // namespace

bool SaveArenaPicture(const CWorld& world, const std::vector<CRobotPath>& paths,
                      const std::vector<CRobotMark>& robots, const std::string& title,
                      const std::string& path, std::string& error) {
  EnsureGuiApplication();
  const int size = 900, header = 30;
  QImage image(size, size + header, QImage::Format_RGB32);
  image.fill(QColor(225, 225, 220));
  QPainter painter(&image);
  painter.setPen(Qt::black);
  painter.setFont(QFont("DejaVu Sans", 11));
  painter.drawText(QRectF(10, 0, size - 20, header), Qt::AlignVCenter | Qt::AlignLeft,
                   QString::fromStdString(title));
  painter.translate(0, header);
  const QTransform view = WorldToView(WorldBounds(world), size, size);
  PaintWorld(painter, world, view);
  PaintPaths(painter, paths, view);
  for (std::size_t i = 0; i < robots.size(); ++i)
    PaintRobot(painter, robots[i].Center, robots[i].Heading, world.Robot.Radius, view,
               QColor(200, 60, 40));
  painter.end();
  return Save(image, path, error);
}

bool SaveFitnessPlot(const std::vector<CGenerationRow>& rows, const std::string& title,
                     const std::string& path, std::string& error) {
  EnsureGuiApplication();
  const int width = 900, height = 560;
  const QRectF plot(70, 40, width - 100, height - 100);
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setFont(QFont("DejaVu Sans", 10));
  painter.drawText(QRectF(0, 5, width, 30), Qt::AlignCenter, QString::fromStdString(title));

  double lo = 0.0, hi = 1.0;
  int g0 = rows.empty() ? 0 : rows.front().Generation, g1 = g0 + 1;
  for (const CGenerationRow& r : rows) {
    lo = std::min({lo, r.Average - r.SDev, r.Max});
    hi = std::max({hi, r.Average + r.SDev, r.Max});
    g0 = std::min(g0, r.Generation);
    g1 = std::max(g1, r.Generation);
  }
  if (hi - lo <= 0.0) hi = lo + 1.0;
  hi += (hi - lo) * 0.05;
  auto X = [&](double g) { return plot.left() + (g - g0) / (g1 - g0) * plot.width(); };
  auto Y = [&](double f) { return plot.bottom() - (f - lo) / (hi - lo) * plot.height(); };

  painter.setPen(QPen(QColor(220, 220, 220), 1));
  for (int k = 0; k <= 5; ++k) {
    const double f = lo + (hi - lo) * k / 5.0;
    painter.drawLine(QPointF(plot.left(), Y(f)), QPointF(plot.right(), Y(f)));
    painter.setPen(Qt::black);
    painter.drawText(QRectF(0, Y(f) - 8, plot.left() - 6, 16), Qt::AlignRight | Qt::AlignVCenter,
                     QString::number(f, 'g', 4));
    painter.setPen(QPen(QColor(220, 220, 220), 1));
  }
  painter.setPen(Qt::black);
  painter.drawRect(plot);
  const int step = std::max(1, (g1 - g0) / 10);
  for (int g = g0; g <= g1; g += step)
    painter.drawText(QRectF(X(g) - 30, plot.bottom() + 4, 60, 16), Qt::AlignCenter,
                     QString::number(g));
  painter.drawText(QRectF(plot.left(), plot.bottom() + 22, plot.width(), 18), Qt::AlignCenter,
                   "generation");

  if (!rows.empty()) {
    QPainterPath band;
    band.moveTo(X(rows.front().Generation), Y(rows.front().Average + rows.front().SDev));
    for (const CGenerationRow& r : rows) band.lineTo(X(r.Generation), Y(r.Average + r.SDev));
    for (auto it = rows.rbegin(); it != rows.rend(); ++it)
      band.lineTo(X(it->Generation), Y(it->Average - it->SDev));
    band.closeSubpath();
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(70, 120, 220, 60));
    painter.drawPath(band);
    auto line = [&](auto value, const QColor& colour) {
      QPolygonF poly;
      for (const CGenerationRow& r : rows) poly << QPointF(X(r.Generation), Y(value(r)));
      painter.setPen(QPen(colour, 2));
      painter.setBrush(Qt::NoBrush);
      painter.drawPolyline(poly);
      for (const QPointF& p : poly) painter.drawEllipse(p, 2.5, 2.5);
    };
    line([](const CGenerationRow& r) { return r.Average; }, QColor(40, 80, 200));
    line([](const CGenerationRow& r) { return r.Max; }, QColor(200, 50, 40));
  }
  painter.setPen(QPen(QColor(200, 50, 40), 2));
  painter.drawLine(QPointF(plot.right() - 190, plot.top() + 15),
                   QPointF(plot.right() - 165, plot.top() + 15));
  painter.setPen(Qt::black);
  painter.drawText(QPointF(plot.right() - 160, plot.top() + 19), "maximum");
  painter.setPen(QPen(QColor(40, 80, 200), 2));
  painter.drawLine(QPointF(plot.right() - 190, plot.top() + 33),
                   QPointF(plot.right() - 165, plot.top() + 33));
  painter.setPen(Qt::black);
  painter.drawText(QPointF(plot.right() - 160, plot.top() + 37), "average \u00b1 SDev");
  painter.end();
  return Save(image, path, error);
}
