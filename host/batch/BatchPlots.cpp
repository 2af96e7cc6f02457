#include "BatchPlots.h"

#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <tuple>

#include "GuiApplication.h"
#include "PlotScale.h"

namespace {

constexpr int kWidth = 900, kHeight = 560;

// A picture with a title, a data area and a fitness axis on the left.
struct CCanvas {
  QImage Image{kWidth, kHeight, QImage::Format_RGB32};
  QPainter Painter;
  QFont Font;
  QRectF Area;
  CAxisTicks Y;

  CCanvas(const std::string& title, double lo, double hi, double bottomRoom,
          const char* axis = "fitness", double rightRoom = 0.0) {
    EnsureGuiApplication();
    Font = QFont("DejaVu Sans", 10);
    Image.fill(Qt::white);
    Painter.begin(&Image);
    Painter.setRenderHint(QPainter::Antialiasing);
    Painter.setFont(Font);
    Painter.drawText(QRectF(0, 4, kWidth, 26), Qt::AlignCenter, QString::fromStdString(title));
    Y = NiceTicks(lo, hi, 6);
    const QFontMetricsF m(Font);
    double labels = 0.0;
    for (double v : Y.Values)
      labels =
          std::max(labels, m.horizontalAdvance(QString::fromStdString(TickLabel(v, Y.Decimals))));
    const double left = 18.0 + m.height() + labels;
    Area = QRectF(left, 62.0, kWidth - 25.0 - rightRoom - left, kHeight - 62.0 - bottomRoom);
    for (double v : Y.Values) {
      const double y = ToY(v);
      Painter.setPen(QPen(QColor(225, 225, 225), 1));
      Painter.drawLine(QPointF(Area.left(), y), QPointF(Area.right(), y));
      Painter.setPen(Qt::black);
      Painter.drawText(QRectF(Area.left() - 6.0 - labels, y - m.height(), labels, 2 * m.height()),
                       Qt::AlignRight | Qt::AlignVCenter,
                       QString::fromStdString(TickLabel(v, Y.Decimals)));
    }
    Painter.save();
    Painter.translate(12.0, Area.center().y());
    Painter.rotate(-90.0);
    Painter.drawText(QRectF(-Area.height() * 0.5, 0, Area.height(), 20), Qt::AlignCenter, axis);
    Painter.restore();
  }

  double ToY(double v) const { return Area.bottom() - (v - Y.Lo) / (Y.Hi - Y.Lo) * Area.height(); }

  // Legend entries in a row above the data area: a line, or a filled box.
  void Legend(const std::vector<std::pair<QString, QColor>>& entries,
              const std::vector<bool>& filled) {
    const QFontMetricsF m(Font);
    double total = 0.0;
    for (const auto& e : entries) total += 30.0 + m.horizontalAdvance(e.first) + 24.0;
    double x = Area.center().x() - total * 0.5;
    const double mid = 44.0;
    for (std::size_t i = 0; i < entries.size(); ++i) {
      Painter.setPen(filled[i] ? QPen(Qt::NoPen) : QPen(entries[i].second, 2));
      Painter.setBrush(filled[i] ? QBrush(entries[i].second) : QBrush(Qt::NoBrush));
      if (filled[i])
        Painter.drawRect(QRectF(x, mid - 6, 24, 12));
      else
        Painter.drawLine(QPointF(x, mid), QPointF(x + 24, mid));
      Painter.setPen(Qt::black);
      Painter.drawText(QRectF(x + 30, mid - 10, 400, 20), Qt::AlignLeft | Qt::AlignVCenter,
                       entries[i].first);
      x += 30.0 + m.horizontalAdvance(entries[i].first) + 24.0;
    }
  }

  bool Save(const std::string& path, std::string& error) {
    Painter.setPen(Qt::black);
    Painter.setBrush(Qt::NoBrush);
    Painter.drawRect(Area);
    Painter.end();
    if (Image.save(QString::fromStdString(path), "PNG")) return true;
    error = path + ": cannot write the picture";
    return false;
  }
};

// A parameter set's name under its slot, one line per parameter.
void SetLabel(CCanvas& c, const std::string& name, double mid, double slot, double height) {
  QString label = QString::fromStdString(name.empty() ? "all runs" : name);
  label.replace('_', '\n');
  c.Painter.setPen(Qt::black);
  c.Painter.drawText(QRectF(mid - slot * 0.5, c.Area.bottom() + 6, slot, height),
                     Qt::AlignHCenter | Qt::AlignTop, label);
}

void Grow(double v, double& lo, double& hi) {
  if (!std::isfinite(v)) return;
  lo = std::min(lo, v);
  hi = std::max(hi, v);
}

void EmptyRange(double& lo, double& hi) {
  if (!(lo <= hi)) lo = 0.0, hi = 1.0;
}

}  // namespace

bool SaveSetFitnessPlot(const CParameterSet& set, const std::string& title, const std::string& path,
                        std::string& error) {
  EnsureGuiApplication();  // fonts need it
  const auto& g = set.Generations;
  double lo = std::numeric_limits<double>::infinity(), hi = -lo;
  for (const CGenerationBand& b : g)
    for (const CMeanBand* m : {&b.Best, &b.Average}) {
      Grow(m->Mean - m->HalfWidth, lo, hi);
      Grow(m->Mean + m->HalfWidth, lo, hi);
    }
  EmptyRange(lo, hi);
  const QFontMetricsF metrics(QFont("DejaVu Sans", 10));
  CCanvas c(title, lo, hi, 2.0 * metrics.height() + 20.0);
  QPainter& p = c.Painter;
  const int g0 = g.empty() ? 1 : g.front().Generation, g1 = g.empty() ? 1 : g.back().Generation;
  const double x0 = g0 == g1 ? g0 - 0.5 : g0, x1 = g0 == g1 ? g0 + 0.5 : g1;
  auto X = [&](double gen) { return c.Area.left() + (gen - x0) / (x1 - x0) * c.Area.width(); };
  const CAxisTicks xt = NiceTicks(g0, g1, 10, true);
  for (double v : xt.Values) {
    if (v < x0 || v > x1) continue;
    p.drawLine(QPointF(X(v), c.Area.bottom()), QPointF(X(v), c.Area.bottom() + 4));
    p.drawText(QRectF(X(v) - 40, c.Area.bottom() + 5, 80, metrics.height()), Qt::AlignCenter,
               QString::number(static_cast<int>(v)));
  }
  p.drawText(QRectF(c.Area.left(), c.Area.bottom() + 8 + metrics.height(), c.Area.width(),
                    metrics.height()),
             Qt::AlignCenter, "generation");

  const QColor best(200, 50, 40), average(40, 80, 200);
  p.save();
  p.setClipRect(c.Area);
  for (const auto& [pick, colour] :
       {std::pair{&CGenerationBand::Best, best}, std::pair{&CGenerationBand::Average, average}}) {
    QColor fill = colour;
    fill.setAlpha(55);
    QPolygonF band, line;
    for (const CGenerationBand& b : g)
      band << QPointF(X(b.Generation), c.ToY((b.*pick).Mean + (b.*pick).HalfWidth));
    for (auto it = g.rbegin(); it != g.rend(); ++it)
      band << QPointF(X(it->Generation), c.ToY(((*it).*pick).Mean - ((*it).*pick).HalfWidth));
    for (const CGenerationBand& b : g) line << QPointF(X(b.Generation), c.ToY((b.*pick).Mean));
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    if (g.size() == 1)
      p.drawRect(
          QRectF(QPointF(band[0].x() - 8, band[0].y()), QPointF(band[1].x() + 8, band[1].y())));
    else
      p.drawPolygon(band);
    p.setPen(QPen(colour, 2));
    p.setBrush(colour);
    p.drawPolyline(line);
    if (line.size() <= 60)
      for (const QPointF& pt : line) p.drawEllipse(pt, 2.5, 2.5);
  }
  p.restore();
  QColor bestFill = best, averageFill = average;
  bestFill.setAlpha(55);
  averageFill.setAlpha(55);
  c.Legend({{"mean best", best}, {"mean average", average}, {"95 % confidence bands", bestFill}},
           {false, false, true});
  return c.Save(path, error);
}

bool SaveFinalBestBoxPlot(const std::vector<CParameterSet>& sets, const std::string& title,
                          const std::string& path, std::string& error) {
  EnsureGuiApplication();  // fonts need it
  double lo = std::numeric_limits<double>::infinity(), hi = -lo;
  for (const CParameterSet& s : sets)
    for (double v : s.FinalBest) Grow(v, lo, hi);
  EmptyRange(lo, hi);
  // Labels under the boxes, one line per parameter of the set.
  std::size_t lines = 1;
  for (const CParameterSet& s : sets)
    lines = std::max<std::size_t>(lines, 1 + std::count(s.Name.begin(), s.Name.end(), '_'));
  const QFontMetricsF metrics(QFont("DejaVu Sans", 10));
  CCanvas c(title, lo, hi, static_cast<double>(lines) * metrics.height() + 16.0);
  QPainter& p = c.Painter;
  const double slot = c.Area.width() / static_cast<double>(std::max<std::size_t>(1, sets.size()));
  const QColor box(70, 120, 220, 90), point(200, 50, 40);
  for (std::size_t i = 0; i < sets.size(); ++i) {
    const CParameterSet& s = sets[i];
    const double mid = c.Area.left() + slot * (static_cast<double>(i) + 0.5);
    const double half = std::min(40.0, slot * 0.3);
    SetLabel(c, s.Name, mid, slot, static_cast<double>(lines) * metrics.height() + 8);
    if (s.FinalBest.empty()) continue;
    const CBoxStats b = BoxStats(s.FinalBest);
    p.setPen(QPen(Qt::black, 1));
    p.drawLine(QPointF(mid, c.ToY(b.LowWhisker)), QPointF(mid, c.ToY(b.Q1)));
    p.drawLine(QPointF(mid, c.ToY(b.Q3)), QPointF(mid, c.ToY(b.HighWhisker)));
    for (double w : {b.LowWhisker, b.HighWhisker})
      p.drawLine(QPointF(mid - half * 0.5, c.ToY(w)), QPointF(mid + half * 0.5, c.ToY(w)));
    p.setBrush(box);
    p.drawRect(QRectF(QPointF(mid - half, c.ToY(b.Q3)), QPointF(mid + half, c.ToY(b.Q1))));
    p.setPen(QPen(Qt::black, 2));
    p.drawLine(QPointF(mid - half, c.ToY(b.Median)), QPointF(mid + half, c.ToY(b.Median)));
    // Every replicate as a point, spread sideways in a fixed pattern so that equal values show.
    p.setPen(Qt::NoPen);
    p.setBrush(point);
    for (std::size_t k = 0; k < s.FinalBest.size(); ++k) {
      const double spread = (static_cast<double>(k % 7) - 3.0) / 3.0 * half * 0.6;
      p.drawEllipse(QPointF(mid + spread, c.ToY(s.FinalBest[k])), 3.5, 3.5);
    }
  }
  c.Legend({{"quartiles and median", box}, {"replicates' final best fitness", point}},
           {true, true});
  return c.Save(path, error);
}

bool SaveRobustnessPlot(const std::vector<CRobustnessCondition>& conditions,
                        const std::string& title, const std::string& path, std::string& error) {
  EnsureGuiApplication();  // fonts need it
  double lo = 0.0, hi = -std::numeric_limits<double>::infinity();
  for (const CRobustnessCondition& k : conditions)
    for (double v : k.Fitness) Grow(v, lo, hi);
  EmptyRange(lo, hi);
  std::size_t lines = 1;
  for (const CRobustnessCondition& k : conditions)
    lines = std::max<std::size_t>(lines, 1 + std::count(k.Name.begin(), k.Name.end(), '_'));
  const QFontMetricsF metrics(QFont("DejaVu Sans", 10));
  CCanvas c(title, lo, hi, static_cast<double>(lines) * metrics.height() + 16.0, "mean fitness",
            70.0);
  QPainter& p = c.Painter;
  // The share's axis on the right: 0 to 100 %.
  auto shareY = [&](double v) { return c.Area.bottom() - v * c.Area.height(); };
  p.setPen(Qt::black);
  for (int k = 0; k <= 4; ++k) {
    const double y = shareY(k * 0.25);
    p.drawLine(QPointF(c.Area.right(), y), QPointF(c.Area.right() + 4, y));
    p.drawText(QRectF(c.Area.right() + 6, y - metrics.height(), 60, 2 * metrics.height()),
               Qt::AlignLeft | Qt::AlignVCenter, QString::number(k * 25) + " %");
  }
  p.save();
  p.translate(kWidth - 10.0, c.Area.center().y());
  p.rotate(90.0);
  p.drawText(QRectF(-c.Area.height() * 0.5, 0, c.Area.height(), 20), Qt::AlignCenter,
             "trials that lasted their full time");
  p.restore();
  const double slot =
      c.Area.width() / static_cast<double>(std::max<std::size_t>(1, conditions.size()));
  const QColor share(200, 50, 40), fitness(40, 80, 200);
  for (std::size_t i = 0; i < conditions.size(); ++i) {
    const CRobustnessCondition& k = conditions[i];
    const double mid = c.Area.left() + slot * (static_cast<double>(i) + 0.5);
    const double half = std::min(30.0, slot * 0.22);
    SetLabel(c, k.Name, mid, slot, static_cast<double>(lines) * metrics.height() + 8);
    // Shares left of the middle, fitness right of it; each mean a bar.
    for (const auto& [values, colour, at, toY] :
         {std::tuple{&k.Survived, share, mid - half, std::function<double(double)>(shareY)},
          std::tuple{&k.Fitness, fitness, mid + half,
                     std::function<double(double)>([&](double v) { return c.ToY(v); })}}) {
      if (values->empty()) continue;
      double sum = 0.0;
      for (double v : *values) sum += v;
      const double mean = sum / static_cast<double>(values->size());
      p.setPen(QPen(Qt::black, 2));
      p.drawLine(QPointF(at - half * 0.8, toY(mean)), QPointF(at + half * 0.8, toY(mean)));
      p.setPen(Qt::NoPen);
      p.setBrush(colour);
      for (std::size_t n = 0; n < values->size(); ++n) {
        const double spread = (static_cast<double>(n % 7) - 3.0) / 3.0 * half * 0.6;
        p.drawEllipse(QPointF(at + spread, toY((*values)[n])), 3.0, 3.0);
      }
    }
  }
  c.Legend({{"replicates' share of full trials (right axis)", share},
            {"replicates' mean fitness (left)", fitness},
            {"means", Qt::black}},
           {true, true, false});
  return c.Save(path, error);
}
