/*
 * Draws the batch results as PNG pictures: one parameter set's mean curves with confidence bands,
 * box plots of final fitness, a robustness chart with two axes, and a comparison of several sets.
 * Each save function first finds the range of its values and the room its labels need, because the
 * CCanvas constructor fixes the data area and the value axis from them at once. Data is then drawn
 * through the canvas's ToY and, where there are generations, the mapping that GenerationAxis
 * returns. The legend follows, and the canvas's Save comes last because it ends the painter. Bands
 * reach FillBand as closed outlines, and the comparison picture takes its axis and cut bands from
 * LayOutComparePlot.
 */
#include "BatchPlots.h"

#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <functional>
#include <iterator>
#include <limits>
#include <tuple>

#include "GuiApplication.h"
#include "PlotScale.h"

namespace {

constexpr int kWidth = 900, kHeight = 560;

// A picture with a title, a data area and a fitness axis on the left.
struct CCanvas {
  // Image is declared before Painter, so it is destroyed after it; a QPainter must not outlive the
  // device it is still painting on.
  QImage Image{kWidth, kHeight, QImage::Format_RGB32};
  QPainter Painter;
  QFont Font;
  QRectF Area;
  CAxisTicks Y;

  CCanvas(const std::string& title, double lo, double hi, double bottomRoom,
          const char* axis = "fitness", double rightRoom = 0.0) {
    // The members, the default QFont among them, are already constructed when this runs, and
    // callers measure text even earlier, so the save functions also make this call first
    // themselves.
    EnsureGuiApplication();
    Font = QFont("DejaVu Sans", 10);
    // A new QImage holds uninitialised pixels, so the background has to be filled before anything
    // is drawn.
    Image.fill(Qt::white);
    Painter.begin(&Image);
    Painter.setRenderHint(QPainter::Antialiasing);
    Painter.setFont(Font);
    Painter.drawText(QRectF(0, 4, kWidth, 26), Qt::AlignCenter, QString::fromStdString(title));
    Y = NiceTicks(lo, hi, 6);
    const QFontMetricsF m(Font);
    // The widest tick label decides the left margin, so all labels are measured before the area is
    // set. With text 16 high and labels up to 30 wide, left is 18 + 16 + 30 = 64, and the area is
    // 900 - 25 - 64 = 811 wide when no right room is asked for.
    double labels = 0.0;
    for (double v : Y.Values)
      labels =
          std::max(labels, m.horizontalAdvance(QString::fromStdString(TickLabel(v, Y.Decimals))));
    const double left = 18.0 + m.height() + labels;
    // The 62 pixels at the top hold the title, which ends at 30, and the legend row centred on 44.
    // ToY reads Area and Y, so both must be set before the grid is drawn.
    Area = QRectF(left, 62.0, kWidth - 25.0 - rightRoom - left, kHeight - 62.0 - bottomRoom);
    // The grid is drawn now so that the data painted later lies over it.
    for (double v : Y.Values) {
      const double y = ToY(v);
      Painter.setPen(QPen(QColor(225, 225, 225), 1));
      Painter.drawLine(QPointF(Area.left(), y), QPointF(Area.right(), y));
      Painter.setPen(Qt::black);
      // The box is two text heights tall and centred on the grid line, so centring vertically puts
      // the label's middle on the line.
      Painter.drawText(QRectF(Area.left() - 6.0 - labels, y - m.height(), labels, 2 * m.height()),
                       Qt::AlignRight | Qt::AlignVCenter,
                       QString::fromStdString(TickLabel(v, Y.Decimals)));
    }
    // After the turn by -90 degrees the text runs up the picture, in a box as long as the area is
    // high and centred on the origin. Restoring the painter keeps the turn from reaching later
    // drawing.
    Painter.save();
    Painter.translate(12.0, Area.center().y());
    Painter.rotate(-90.0);
    Painter.drawText(QRectF(-Area.height() * 0.5, 0, Area.height(), 20), Qt::AlignCenter, axis);
    Painter.restore();
  }

  // Pixel y grows downwards, hence the subtraction. With an axis of 0 to 10, the bottom at 500 and
  // a height of 400, the value 2.5 lands at 400. Nothing is clamped: a value beyond the axis falls
  // outside Area, so callers must cover it with the range, clip it or cut it first.
  double ToY(double v) const { return Area.bottom() - (v - Y.Lo) / (Y.Hi - Y.Lo) * Area.height(); }

  // Legend entries in a row above the data area: a line, or a filled box.
  void Legend(const std::vector<std::pair<QString, QColor>>& entries,
              const std::vector<bool>& filled) {
    const QFontMetricsF m(Font);
    // Each entry takes a 24 pixel sample, a 6 pixel gap, its text and 24 pixels of space. Texts of
    // 60 and 80 pixels give 114 + 134 = 248, so the row starts 124 left of the area's centre. The
    // drawing loop must advance x by the same sum, and filled needs an element for every entry.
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
    // The frame is drawn last to lie over the data, and without a brush, since a filled rectangle
    // would cover the plot.
    Painter.setPen(Qt::black);
    Painter.setBrush(Qt::NoBrush);
    Painter.drawRect(Area);
    // Painting has to end before the image is written; nothing can be drawn on this canvas
    // afterwards.
    Painter.end();
    if (Image.save(QString::fromStdString(path), "PNG")) return true;
    error = path + ": cannot write the picture";
    return false;
  }
};

// A parameter set's name under its slot, one line per parameter.
void SetLabel(CCanvas& c, const std::string& name, double mid, double slot, double height) {
  QString label = QString::fromStdString(name.empty() ? "all runs" : name);
  // Each underscore starts a new line, so "a=1_b=2" takes two; callers count the underscores the
  // same way to reserve the height.
  label.replace('_', '\n');
  c.Painter.setPen(Qt::black);
  c.Painter.drawText(QRectF(mid - slot * 0.5, c.Area.bottom() + 6, slot, height),
                     Qt::AlignHCenter | Qt::AlignTop, label);
}

// Widens the range to take in v. Callers start with lo at plus infinity and hi at minus infinity,
// so the first finite value sets both ends. NaN and infinities are skipped, as one of them would
// make the axis useless.
void Grow(double v, double& lo, double& hi) {
  if (!std::isfinite(v)) return;
  lo = std::min(lo, v);
  hi = std::max(hi, v);
}

// The ends are still reversed when no finite value was seen; the axis then becomes 0 to 1. A range
// of a single value, with equal ends, passes unchanged.
void EmptyRange(double& lo, double& hi) {
  if (!(lo <= hi)) lo = 0.0, hi = 1.0;
}

// A band's outline (its upper edge left to right, then its lower edge back)
// filled; a band of one generation, two points, as a bar 16 pixels wide.
void FillBand(QPainter& p, const QPolygonF& band, const QColor& fill) {
  // Pen and brush stay changed after the call, so callers set their own before drawing on.
  p.setPen(Qt::NoPen);
  p.setBrush(fill);
  // The two points share one x and would enclose no area as a polygon. At x = 450 the bar runs
  // from 442 to 458.
  if (band.size() == 2)
    p.drawRect(
        QRectF(QPointF(band[0].x() - 8, band[0].y()), QPointF(band[1].x() + 8, band[1].y())));
  else
    p.drawPolygon(band);
}

// The generation axis under the data area, generations g0 to g1 (one
// generation centred); returns generation -> x.
std::function<double(double)> GenerationAxis(CCanvas& c, int g0, int g1,
                                             const QFontMetricsF& metrics) {
  QPainter& p = c.Painter;
  // A single generation gets half a unit on either side, which keeps x1 - x0 from being zero: for
  // generation 1 the axis runs from 0.5 to 1.5 and X(1) is the middle.
  const double x0 = g0 == g1 ? g0 - 0.5 : g0, x1 = g0 == g1 ? g0 + 0.5 : g1;
  const QRectF area = c.Area;
  // Everything is captured by value because the mapping is returned and used after this function's
  // locals are gone.
  auto X = [area, x0, x1](double gen) {
    return area.left() + (gen - x0) / (x1 - x0) * area.width();
  };
  const CAxisTicks xt = NiceTicks(g0, g1, 10, true);
  for (double v : xt.Values) {
    // The axis ends exactly at the given generations rather than at round ticks, so ticks beyond
    // them are dropped.
    if (v < x0 || v > x1) continue;
    p.drawLine(QPointF(X(v), c.Area.bottom()), QPointF(X(v), c.Area.bottom() + 4));
    p.drawText(QRectF(X(v) - 40, c.Area.bottom() + 5, 80, metrics.height()), Qt::AlignCenter,
               QString::number(static_cast<int>(v)));
  }
  p.drawText(QRectF(c.Area.left(), c.Area.bottom() + 8 + metrics.height(), c.Area.width(),
                    metrics.height()),
             Qt::AlignCenter, "generation");
  return X;
}

}  // namespace

// Draws the best and the average of one set, each as a translucent band under its mean line. The
// range covers the bands' outer edges, not just the means: a mean of 5 with a half width of 2
// widens it to 3 and 7. An empty set still gives a picture, with an axis of 0 to 1 and generation
// 1.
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
  // The room under the area depends on the text height, so it is measured before the canvas
  // exists, with the same font the canvas uses.
  const QFontMetricsF metrics(QFont("DejaVu Sans", 10));
  CCanvas c(title, lo, hi, 2.0 * metrics.height() + 20.0);
  QPainter& p = c.Painter;
  // Taking the first and last entries as the ends relies on the generations being in ascending
  // order.
  const int g0 = g.empty() ? 1 : g.front().Generation, g1 = g.empty() ? 1 : g.back().Generation;
  const std::function<double(double)> X = GenerationAxis(c, g0, g1, metrics);

  const QColor best(200, 50, 40), average(40, 80, 200);
  p.save();
  p.setClipRect(c.Area);
  // The member pointer lets one loop body draw both curves; the average comes second and lies over
  // the best.
  for (const auto& [pick, colour] :
       {std::pair{&CGenerationBand::Best, best}, std::pair{&CGenerationBand::Average, average}}) {
    QColor fill = colour;
    fill.setAlpha(55);
    // The outline goes out along the upper edge and back along the lower one: for generations 1 to
    // 3 the points are upper 1, 2, 3, then lower 3, 2, 1. Walking both edges the same way would
    // make the polygon cross itself.
    QPolygonF band, line;
    for (const CGenerationBand& b : g)
      band << QPointF(X(b.Generation), c.ToY((b.*pick).Mean + (b.*pick).HalfWidth));
    for (auto it = g.rbegin(); it != g.rend(); ++it)
      band << QPointF(X(it->Generation), c.ToY(((*it).*pick).Mean - ((*it).*pick).HalfWidth));
    for (const CGenerationBand& b : g) line << QPointF(X(b.Generation), c.ToY((b.*pick).Mean));
    FillBand(p, band, fill);
    p.setPen(QPen(colour, 2));
    p.setBrush(colour);
    p.drawPolyline(line);
    // Dots are drawn for up to 60 generations. With a single generation the line has no length,
    // and the dot is what shows the mean.
    if (line.size() <= 60)
      for (const QPointF& pt : line) p.drawEllipse(pt, 2.5, 2.5);
  }
  // This also lifts the clip, which would otherwise hide the legend above the area.
  p.restore();
  QColor bestFill = best, averageFill = average;
  bestFill.setAlpha(55);
  averageFill.setAlpha(55);
  c.Legend({{"mean best", best}, {"mean average", average}, {"95 % confidence bands", bestFill}},
           {false, false, true});
  return c.Save(path, error);
}

// Gives each set an equal slot across the area and draws its whiskers, box, median and then every
// replicate on top. The range comes from the replicates themselves, and the tallest label among
// the sets decides the room below.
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
  // The lower limit of 1 avoids a division by zero when there are no sets.
  const double slot = c.Area.width() / static_cast<double>(std::max<std::size_t>(1, sets.size()));
  const QColor box(70, 120, 220, 90), point(200, 50, 40);
  for (std::size_t i = 0; i < sets.size(); ++i) {
    const CParameterSet& s = sets[i];
    // Centres lie half a slot in: four sets on 800 pixels have slots of 200 and centres at 100,
    // 300, 500 and 700 from the left edge. A box's half width is 30 % of the slot but at most 40,
    // so here 40, and 24 for a slot of 80.
    const double mid = c.Area.left() + slot * (static_cast<double>(i) + 0.5);
    const double half = std::min(40.0, slot * 0.3);
    SetLabel(c, s.Name, mid, slot, static_cast<double>(lines) * metrics.height() + 8);
    // A set without results keeps its slot and label, so the other sets do not move.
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
      // The offset depends only on the index, so the same data always gives the same picture. With
      // half = 40 the points step from -24 to 24 in steps of 8, and the eighth starts again at
      // -24.
      const double spread = (static_cast<double>(k % 7) - 3.0) / 3.0 * half * 0.6;
      p.drawEllipse(QPointF(mid + spread, c.ToY(s.FinalBest[k])), 3.5, 3.5);
    }
  }
  c.Legend({{"quartiles and median", box}, {"replicates' final best fitness", point}},
           {true, true});
  return c.Save(path, error);
}

// Shows two measures per condition against separate axes: the share through shareY on the right,
// fitness through ToY on the left. One loop draws both, each with its own values, colour, column
// and mapping. Only fitness enters the range, since the share's axis is fixed at 0 to 1.
bool SaveRobustnessPlot(const std::vector<CRobustnessCondition>& conditions,
                        const std::string& title, const std::string& path, std::string& error) {
  EnsureGuiApplication();  // fonts need it
  // Starting lo at 0 makes the axis of positive fitness begin at zero, while negative values can
  // still lower it. Without any value hi stays at minus infinity and EmptyRange takes over.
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
    // The ticks stand at quarters of the area's height, so k = 3 is 0.75 and reads "75 %". They
    // need not meet the grid lines, which belong to the fitness axis.
    const double y = shareY(k * 0.25);
    p.drawLine(QPointF(c.Area.right(), y), QPointF(c.Area.right() + 4, y));
    p.drawText(QRectF(c.Area.right() + 6, y - metrics.height(), 60, 2 * metrics.height()),
               Qt::AlignLeft | Qt::AlignVCenter, QString::number(k * 25) + " %");
  }
  // Turned clockwise, the box's height extends to the left, so the text fills the 20 pixels left
  // of x = 890.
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
    // The two columns are centred half to either side of the middle, and a mean's bar reaches 0.8
    // of half from its column's centre. For a slot of 100, half is 22 and the bars cover 4.4 to
    // 39.6 pixels on each side, so they neither touch nor leave the slot.
    const double half = std::min(30.0, slot * 0.22);
    SetLabel(c, k.Name, mid, slot, static_cast<double>(lines) * metrics.height() + 8);
    // Shares left of the middle, fitness right of it; each mean a bar.
    for (const auto& [values, colour, at, toY] :
         {std::tuple{&k.Survived, share, mid - half, std::function<double(double)>(shareY)},
          std::tuple{&k.Fitness, fitness, mid + half,
                     std::function<double(double)>([&](double v) { return c.ToY(v); })}}) {
      // Either list can be empty without the other; skipping it also avoids dividing by zero for
      // the mean.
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

namespace {

// The sets' colours: distinct on white, in the sets' order.
QColor SetColour(std::size_t i) {
  static const QColor colours[] = {{31, 119, 180},  {214, 39, 40},  {44, 160, 44}, {148, 103, 189},
                                   {255, 127, 14},  {23, 190, 207}, {140, 86, 75}, {227, 119, 194},
                                   {127, 127, 127}, {188, 189, 34}};
  // Colours repeat after ten sets: index 10 gets the colour of index 0.
  return colours[i % std::size(colours)];
}

// A set's name as its conditions' values: "MutationsRate=0.01, Runs=5".
QString SetLabel(const CParameterSet& set) {
  QString label = QString::fromStdString(set.Name.empty() ? "all runs" : set.Name);
  return label.replace('_', ", ");
}

// Counts the replicates that have at least one row. LayOutComparePlot tests this count twice, for
// the range and for the choice of bands, and the two tests must agree or curves would be drawn
// that the axis was not made for.
std::size_t ReplicatesWithLogs(const CParameterSet& set) {
  return static_cast<std::size_t>(
      std::count_if(set.Replicates.begin(), set.Replicates.end(),
                    [](const std::vector<CGenerationRow>& log) { return !log.empty(); }));
}

// One band's edges as drawn within the axis [lo, hi].
std::vector<CCompareEdge> ClippedBand(const std::vector<CGenerationBand>& g,
                                      CMeanBand CGenerationBand::*pick, double lo, double hi,
                                      bool& anyCut) {
  std::vector<CCompareEdge> edges;
  for (const CGenerationBand& b : g) {
    const CMeanBand& m = b.*pick;
    CCompareEdge e{b.Generation, m.Mean - m.HalfWidth, m.Mean + m.HalfWidth, false, false};
    // The flags must be taken before the clamping, which hides the cut. On an axis of 0 to 10, an
    // edge pair of -2 and 12 becomes 0 and 10 with both flags set.
    e.CutLow = e.Lo < lo;
    e.CutHigh = e.Hi > hi;
    e.Lo = std::clamp(e.Lo, lo, hi);
    e.Hi = std::clamp(e.Hi, lo, hi);
    // The flag is only ever raised here, so it gathers the cuts of all calls that share it.
    anyCut = anyCut || e.CutLow || e.CutHigh;
    edges.push_back(e);
  }
  return edges;
}

}  // namespace

// Chooses the value axis and decides per set between bands and single replicate curves. The range
// follows the means and the replicate curves that will be drawn, but not the band widths: means of
// 2 to 8 with a half width of 50 keep an axis near 2 to 8, and the band is cut instead. Sets holds
// one entry per input set in the same order, as SaveComparePlot indexes both together.
CCompareLayout LayOutComparePlot(const std::vector<CParameterSet>& sets) {
  double lo = std::numeric_limits<double>::infinity(), hi = -lo;
  for (const CParameterSet& s : sets) {
    for (const CGenerationBand& b : s.Generations) {
      Grow(b.Best.Mean, lo, hi);
      Grow(b.Average.Mean, lo, hi);
    }
    // A set with enough logged replicates is drawn as bands, so its single curves must not stretch
    // the axis.
    if (ReplicatesWithLogs(s) >= kCompareBandReplicates) continue;
    for (const auto& log : s.Replicates)
      for (const CGenerationRow& r : log) {
        Grow(r.Max, lo, hi);
        Grow(r.Average, lo, hi);
      }
  }
  EmptyRange(lo, hi);
  const CAxisTicks y = NiceTicks(lo, hi, 6);
  CCompareLayout l;
  // The bands are cut at the rounded axis ends, not at the raw range. The canvas later passes
  // these ends through NiceTicks again, also asking for 6, so both calls have to stay in step for
  // cut edges to meet the frame.
  l.Lo = y.Lo;
  l.Hi = y.Hi;
  for (const CParameterSet& s : sets) {
    CCompareSet c;
    c.Bands = ReplicatesWithLogs(s) >= kCompareBandReplicates;
    if (c.Bands) {
      c.Best = ClippedBand(s.Generations, &CGenerationBand::Best, l.Lo, l.Hi, l.AnyCut);
      c.Average = ClippedBand(s.Generations, &CGenerationBand::Average, l.Lo, l.Hi, l.AnyCut);
    }
    l.Sets.push_back(std::move(c));
  }
  return l;
}

namespace {

// The band between the edges, and a small triangle at the frame, pointing
// out of it, wherever the axis cut the band (at most one per 8 pixels).
void PaintClippedBand(QPainter& p, const std::vector<CCompareEdge>& edges, QColor colour,
                      const std::function<double(double)>& X, const CCanvas& c) {
  if (edges.empty()) return;
  QColor fill = colour;
  fill.setAlpha(45);
  QPolygonF band;
  for (const CCompareEdge& e : edges) band << QPointF(X(e.Generation), c.ToY(e.Hi));
  for (auto it = edges.rbegin(); it != edges.rend(); ++it)
    band << QPointF(X(it->Generation), c.ToY(it->Lo));
  FillBand(p, band, fill);
  // FillBand left the pen off, so the triangles are plain filled shapes in the full colour.
  p.setBrush(colour);
  // The far negative start lets the first cut through. The last position moves only when a
  // triangle is drawn: cuts at x = 100, 103, 106 and 109 give triangles at 100 and 109.
  double lastTop = -1e9, lastBottom = -1e9;
  for (const CCompareEdge& e : edges) {
    const double x = X(e.Generation);
    if (e.CutHigh && x - lastTop >= 8.0) {
      const double y = c.Area.top();
      p.drawPolygon(QPolygonF({QPointF(x - 4, y + 6), QPointF(x + 4, y + 6), QPointF(x, y)}));
      lastTop = x;
    }
    if (e.CutLow && x - lastBottom >= 8.0) {
      const double y = c.Area.bottom();
      p.drawPolygon(QPolygonF({QPointF(x - 4, y - 6), QPointF(x + 4, y - 6), QPointF(x, y)}));
      lastBottom = x;
    }
  }
}

// A curve of generation -> value, solid or dashed, of pen width `width`.
void PaintCurve(QPainter& p, const QPolygonF& line, QColor colour, double width, bool dashed) {
  QPen pen(colour, width);
  if (dashed) pen.setStyle(Qt::DashLine);
  p.setPen(pen);
  p.setBrush(Qt::NoBrush);
  p.drawPolyline(line);
}

// The sets' key under the generation axis: per set a solid and a dashed
// stroke of its colour and its conditions, in columns.
void PaintSetKey(QPainter& p, const std::vector<CParameterSet>& sets, const QRectF& room,
                 std::size_t columns) {
  // SaveComparePlot reserves the key's height with this same row height, text plus 4; changing one
  // alone would push rows out of their room.
  const double rowHeight = QFontMetricsF(p.font()).height() + 4.0;
  const double columnWidth = room.width() / static_cast<double>(columns);
  for (std::size_t i = 0; i < sets.size(); ++i) {
    // Entries fill row by row: with two columns, index 3 goes to the second column of the second
    // row.
    const double x = room.left() + columnWidth * static_cast<double>(i % columns);
    const double y = room.top() + rowHeight * static_cast<double>(i / columns) + rowHeight * 0.5;
    PaintCurve(p, QPolygonF({QPointF(x, y), QPointF(x + 18, y)}), SetColour(i), 2.5, false);
    PaintCurve(p, QPolygonF({QPointF(x + 22, y), QPointF(x + 40, y)}), SetColour(i), 2.0, true);
    p.setPen(Qt::black);
    // Long names are shortened to 6 pixels less than their box, which keeps a gap before the next
    // column.
    const QString label =
        QFontMetricsF(p.font()).elidedText(SetLabel(sets[i]), Qt::ElideRight, columnWidth - 52.0);
    p.drawText(QRectF(x + 46, y - rowHeight * 0.5, columnWidth - 46, rowHeight),
               Qt::AlignLeft | Qt::AlignVCenter, label);
  }
}

}  // namespace

bool SaveComparePlot(const std::vector<CParameterSet>& sets, const std::string& title,
                     const std::string& path, std::string& error) {
  EnsureGuiApplication();  // fonts need it
  const CCompareLayout l = LayOutComparePlot(sets);
  const QFontMetricsF metrics(QFont("DejaVu Sans", 10));
  const std::size_t columns = sets.size() > 4 ? 2 : 1;
  // Rounds up: 7 sets in 2 columns need (7 + 1) / 2 = 4 rows, and no sets need none.
  const std::size_t keyRows = (sets.size() + columns - 1) / columns;
  const double keyHeight = static_cast<double>(keyRows) * (metrics.height() + 4.0);
  // The room below holds two text lines for the generation axis, 12 pixels above the key, the key
  // itself and 16 pixels under it; keyTop further down uses the same split.
  CCanvas c(title, l.Lo, l.Hi, 2.0 * metrics.height() + 28.0 + keyHeight);
  QPainter& p = c.Painter;
  // The search covers all sets, as they may span different generations. The reversed start values
  // show afterwards whether any generation was found.
  int g0 = std::numeric_limits<int>::max(), g1 = std::numeric_limits<int>::min();
  for (const CParameterSet& s : sets)
    for (const CGenerationBand& b : s.Generations) {
      g0 = std::min(g0, b.Generation);
      g1 = std::max(g1, b.Generation);
    }
  if (g0 > g1) g0 = g1 = 1;
  const std::function<double(double)> X = GenerationAxis(c, g0, g1, metrics);

  p.save();
  p.setClipRect(c.Area);
  // All bands are painted before any curve, so that a later set's band cannot tint an earlier
  // set's lines.
  for (std::size_t i = 0; i < sets.size(); ++i) {
    const CCompareSet& drawn = l.Sets[i];
    PaintClippedBand(p, drawn.Best, SetColour(i), X, c);
    PaintClippedBand(p, drawn.Average, SetColour(i), X, c);
  }
  for (std::size_t i = 0; i < sets.size(); ++i) {
    QColor thin = SetColour(i);
    thin.setAlpha(150);
    if (!l.Sets[i].Bands)
      for (const auto& log : sets[i].Replicates) {
        QPolygonF best, average;
        for (const CGenerationRow& r : log) {
          // A value that is not finite is left out, and the line joins its neighbours directly.
          if (std::isfinite(r.Max)) best << QPointF(X(r.Generation), c.ToY(r.Max));
          if (std::isfinite(r.Average)) average << QPointF(X(r.Generation), c.ToY(r.Average));
        }
        PaintCurve(p, best, thin, 1.0, false);
        PaintCurve(p, average, thin, 1.0, true);
      }
    // The means come after the thin curves of the same set and are thicker, so they stay visible
    // on top.
    QPolygonF best, average;
    for (const CGenerationBand& b : sets[i].Generations) {
      best << QPointF(X(b.Generation), c.ToY(b.Best.Mean));
      average << QPointF(X(b.Generation), c.ToY(b.Average.Mean));
    }
    PaintCurve(p, best, SetColour(i), 2.5, false);
    PaintCurve(p, average, SetColour(i), 2.0, true);
  }
  p.restore();

  // The key measures and draws with the painter's font, which has to match the one its height was
  // worked out with.
  p.setFont(c.Font);
  const double keyTop = c.Area.bottom() + 12.0 + 2.0 * metrics.height();
  PaintSetKey(p, sets, QRectF(c.Area.left(), keyTop, c.Area.width(), keyHeight), columns);
  // The legend explains the kinds of line in grey, because the colours stand for sets and are
  // explained by the key.
  const QColor grey(90, 90, 90);
  QColor band = grey;
  band.setAlpha(60);
  std::vector<std::pair<QString, QColor>> entries{{"mean best", grey},
                                                  {"mean average (dashed)", grey}};
  std::vector<bool> filled{false, false};
  bool thinLines = false, bands = false;
  // The conditional picks which flag to set, and both end up true when some sets have bands and
  // others do not.
  for (const CCompareSet& s : l.Sets) (s.Bands ? bands : thinLines) = true;
  // Each entry is pushed together with its filled flag, since Legend reads both lists by the same
  // index.
  if (bands) entries.push_back({"95 % confidence bands", band}), filled.push_back(true);
  // The text names the limit as a number, so it has to change along with kCompareBandReplicates.
  if (thinLines)
    entries.push_back({"thin: each replicate (fewer than 3)", grey}), filled.push_back(false);
  if (l.AnyCut)
    entries.push_back({"\u25b2\u25bc band cut at the axis", grey}), filled.push_back(false);
  c.Legend(entries, filled);
  return c.Save(path, error);
}
