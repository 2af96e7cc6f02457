// The arena picture's own drawing of lines and of a light's glow: a long
// wandering line (a run of some thousands of points, a dozen pixels apart)
// through the picture's 900x950 pixels, stroked band by band into a band's
// image in the pieces the picture strokes a run in, opaque and
// translucent, and the glow of the default world's light laid band by band.
#include <benchmark/benchmark.h>

#include <QColor>
#include <QImage>
#include <QPointF>
#include <QRect>
#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "LineRaster.h"

namespace {

constexpr int kWidth = 900, kHeight = 950, kBand = 64;
const QRect kArea(62, 30, 826, 826);

// A robot's way around the area: steps of 8-20 pixels, turning a little at
// each and now and then sharply, turned back at the walls.
std::vector<QPointF> Wander(std::size_t points) {
  std::mt19937 random(20261220);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  std::vector<QPointF> line;
  QPointF p(kArea.center());
  double heading = 0.7;
  for (std::size_t k = 0; k < points; ++k) {
    line.push_back(p);
    heading += unit(random) < 0.05 ? 2.0 * unit(random) - 1.0 : 0.2 * (unit(random) - 0.5);
    const double step = 8.0 + 12.0 * unit(random);
    QPointF next = p + step * QPointF(std::cos(heading), std::sin(heading));
    if (!QRectF(kArea).adjusted(10, 10, -10, -10).contains(next)) {
      heading += 3.14159;
      next = p + step * QPointF(std::cos(heading), std::sin(heading));
    }
    p = next;
  }
  return line;
}

// The line stroked as the arena picture strokes a run: in every band, in
// pieces of `piece` points, each sharing its first point with the last of
// the piece before.
void BM_RunBandByBand(benchmark::State& state) {
  const std::vector<QPointF> line = Wander(static_cast<std::size_t>(state.range(0)));
  const bool opaque = state.range(1) != 0;
  const std::size_t piece = opaque ? 32 : 256;
  const double width = opaque ? 2.0 : 1.5;
  const QColor colour = opaque ? QColor(30, 100, 200) : QColor(30, 100, 200, 110);
  QImage band(kWidth, kBand, QImage::Format_RGB32);
  for (auto _ : state) {
    for (int top = 0; top < kHeight; top += kBand) {
      band.fill(QColor(250, 250, 245));
      const QRect clip = (kArea & QRect(0, top, kWidth, kBand)).translated(0, -top);
      CLineRaster raster(band, clip, QPointF(0.0, -top));
      for (std::size_t first = 0; first < line.size(); first += piece - 1) {
        const std::size_t count = std::min(line.size() - first, piece);
        raster.Stroke(line.data() + first, count, width, colour);
        if (first + count >= line.size()) break;
      }
      benchmark::DoNotOptimize(band.constBits());
    }
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_RunBandByBand)
    ->ArgNames({"points", "opaque"})
    ->Args({6600, 1})
    ->Args({6600, 0})
    ->Unit(benchmark::kMicrosecond);

// The default world's light as the picture lays it: a glow of radius 193
// pixels, its centre 70 pixels inside two walls, clipped to the walls.
void BM_GlowBandByBand(benchmark::State& state) {
  const QRect walls(89, 58, 771, 770);
  const QPointF centre(243.0, 211.0);
  const QColor colour(255, 230, 90, 150);
  QImage band(kWidth, kBand, QImage::Format_RGB32);
  for (auto _ : state) {
    for (int top = 0; top < kHeight; top += kBand) {
      band.fill(QColor(250, 250, 245));
      const QRect clip = (walls & QRect(0, top, kWidth, kBand)).translated(0, -top);
      LayGlow(band, clip, centre - QPointF(0.0, top), 193.0, colour);
      benchmark::DoNotOptimize(band.constBits());
    }
  }
}
BENCHMARK(BM_GlowBandByBand)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
