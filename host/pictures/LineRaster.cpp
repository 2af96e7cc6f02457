#include "LineRaster.h"

#include <algorithm>
#include <cmath>

namespace {

// floor(v) and ceil(v) for v first brought within a pixel of [low, high]
// (so that any finite value converts), without calls.
int FloorWithin(double v, int low, int high) {
  v = std::clamp(v, low - 1.0, high + 1.0);
  const int i = static_cast<int>(v);
  return i - (v < i ? 1 : 0);
}

int CeilWithin(double v, int low, int high) {
  v = std::clamp(v, low - 1.0, high + 1.0);
  const int i = static_cast<int>(v);
  return i + (v > i ? 1 : 0);
}

// (s a + d (255 - a)) / 255 rounded, for each channel of two opaque pixels:
// red and blue side by side in one word.
QRgb Over(std::uint32_t sourceRb, std::uint32_t sourceG, std::uint32_t a, QRgb p) {
  const std::uint32_t keep = 255 - a;
  std::uint32_t rb = sourceRb * a + (p & 0xff00ffu) * keep + 0x800080u;
  rb = ((rb + ((rb >> 8) & 0xff00ffu)) >> 8) & 0xff00ffu;
  std::uint32_t g = sourceG * a + (p & 0x00ff00u) * keep + 0x008000u;
  g = ((g + ((g >> 8) & 0x00ff00u)) >> 8) & 0x00ff00u;
  return 0xff000000u | rb | g;
}

}  // namespace

CLineRaster::CLineRaster(QImage& image, const QRect& clip, QPointF offset)
    : Image(image), Clip(clip & image.rect()), Offset(offset) {
  // Pixels are found by their index in the image's rows, which lie one
  // after the other (a 32-bit image's rows have no padding).
  Usable = image.format() == QImage::Format_RGB32 && !Clip.isEmpty() &&
           image.bytesPerLine() == static_cast<qsizetype>(image.width()) * 4;
  if (!Usable) return;
  Cover.assign(static_cast<std::size_t>(image.width()) * static_cast<std::size_t>(image.height()),
               0);
}

void CLineRaster::Stroke(const QPointF* points, std::size_t count, double width,
                         const QColor& colour) {
  if (!Usable || count == 0 || !(width > 0.0) || colour.alpha() == 0) return;
  if (width != Width) SetWidth(width);
  // A piece that lies wholly beyond the clip (by more than the line's
  // reach) covers nothing in it.
  double top = points[0].y(), bottom = top, left = points[0].x(), right = left;
  for (std::size_t k = 1; k < count; ++k) {
    top = std::min(top, points[k].y()), bottom = std::max(bottom, points[k].y());
    left = std::min(left, points[k].x()), right = std::max(right, points[k].x());
  }
  const double reach = Half + 1.0;
  if (bottom + Offset.y() + reach < Clip.top() || top + Offset.y() - reach > Clip.bottom() + 1 ||
      right + Offset.x() + reach < Clip.left() || left + Offset.x() - reach > Clip.right() + 1)
    return;
  if (count == 1) Segment(points[0] + Offset, points[0] + Offset);
  for (std::size_t k = 0; k + 1 < count; ++k) Segment(points[k] + Offset, points[k + 1] + Offset);
  Lay(colour);
}

void CLineRaster::SetWidth(double width) {
  Width = width;
  Half = width / 2.0;
  // The shade of a pixel whose centre lies sqrt(d2) from the line, in steps
  // of d2 up to the line's reach (the last step: not covered). Each step's
  // shade is that of its middle, within half a level of the exact one for
  // lines from a pixel wide.
  const double reach = Half + 0.5;
  const double most = std::min(1.0, 2.0 * Half) * 255.0;
  PerStep = static_cast<double>(kSteps) / (reach * reach);
  for (std::size_t k = 0; k < kSteps; ++k) {
    const double d2 = (static_cast<double>(k) + 0.5) / PerStep;
    const double shade = std::clamp((reach - std::sqrt(d2)) * 255.0, 0.0, most);
    Shades[k] = static_cast<std::uint8_t>(shade + 0.5);
  }
  Shades[kSteps] = 0;
}

void CLineRaster::Segment(QPointF a, QPointF b) {
  if (!std::isfinite(a.x()) || !std::isfinite(a.y()) || !std::isfinite(b.x()) ||
      !std::isfinite(b.y()))
    return;
  // A pixel whose centre lies `reach` or farther from the segment is not
  // covered; a nearer one by how far its centre lies inside the edge (at
  // most the width, for lines under a pixel), as Shades says.
  const double reach = Half + 0.5;
  const int left = Clip.left(), right = Clip.right(), top = Clip.top();
  // Rows whose centre line comes within reach of the segment (none, for
  // most segments of a piece that only passes the clip).
  const int yFirst =
      std::max(top, FloorWithin(std::min(a.y(), b.y()) - reach - 0.5, top, Clip.bottom()));
  const int yLast =
      std::min(Clip.bottom(), CeilWithin(std::max(a.y(), b.y()) + reach - 0.5, top, Clip.bottom()));
  if (yFirst > yLast) return;
  const double perStep = PerStep, last = static_cast<double>(kSteps);
  const double ex = b.x() - a.x(), ey = b.y() - a.y();
  const double length2 = ex * ex + ey * ey;
  const double along = length2 > 0.0 ? 1.0 / length2 : 0.0;  // t per unit of (p - a) . e
  const double perRow = ey != 0.0 ? 1.0 / ey : 0.0;
  const double across = ey != 0.0 ? reach * std::sqrt(length2) / std::fabs(ey) : 0.0;
  const std::size_t width = static_cast<std::size_t>(Image.width());
  for (int y = yFirst; y <= yLast; ++y) {
    const double yc = y + 0.5;
    // The part of the segment within reach of this row, and the columns
    // around it that may be.
    double t0 = 0.0, t1 = 1.0;
    if (ey != 0.0) {
      t0 = (yc - reach - a.y()) * perRow;
      t1 = (yc + reach - a.y()) * perRow;
      if (t0 > t1) std::swap(t0, t1);
      t0 = std::max(t0, 0.0);
      t1 = std::min(t1, 1.0);
      if (t0 > t1) continue;
    } else if (std::fabs(a.y() - yc) >= reach) {
      continue;
    }
    const double x0 = a.x() + t0 * ex, x1 = a.x() + t1 * ex;
    double lo = std::min(x0, x1) - reach, hi = std::max(x0, x1) + reach;
    if (ey != 0.0) {
      // The line's own band of half-width `reach` holds every point within
      // reach of the segment: on this row, `across` either side of where the
      // line crosses it.
      const double at = a.x() + (yc - a.y()) * ex * perRow;
      lo = std::max(lo, at - across), hi = std::min(hi, at + across);
    }
    const int xFirst = std::max(left, FloorWithin(lo - 0.5, left, right));
    const int xLast = std::min(right, CeilWithin(hi - 0.5, left, right));
    if (xFirst > xLast) continue;
    const std::size_t base = static_cast<std::size_t>(y) * width;
    std::uint8_t* const cover = Cover.data() + base;
    // Room for every pixel of the stretch to be listed.
    const std::size_t listed = Listed;
    if (Touched.size() < listed + static_cast<std::size_t>(xLast - xFirst + 1))
      Touched.resize(listed + static_cast<std::size_t>(xLast - xFirst + 1) + 1024);
    std::uint32_t* const touched = Touched.data();
    std::size_t n = listed;
    const double py = yc - a.y();
    // Along the row: (p - a) . e grows by ex a column.
    const double px0 = xFirst + 0.5 - a.x();
    double dot = px0 * ex + py * ey;
    double px = px0;
    // Without branches: every pixel of the row's stretch takes the larger
    // of its shade and the one it has; one covered for the first time is
    // listed.
    for (int x = xFirst; x <= xLast; ++x, px += 1.0, dot += ex) {
      const double t = std::clamp(dot * along, 0.0, 1.0);
      const double dx = px - t * ex, dy = py - t * ey;
      const double step = std::min((dx * dx + dy * dy) * perStep, last);
      const std::uint8_t had = cover[x], shade = Shades[static_cast<int>(step)];
      touched[n] = static_cast<std::uint32_t>(base + static_cast<std::size_t>(x));
      n += static_cast<std::size_t>(had == 0 && shade != 0);
      cover[x] = std::max(had, shade);
    }
    Listed = n;
  }
}

void CLineRaster::Lay(const QColor& colour) {
  const std::uint32_t alpha = static_cast<std::uint32_t>(colour.alpha());
  const QRgb source = colour.rgb();
  const std::uint32_t sourceRb = source & 0xff00ffu, sourceG = source & 0x00ff00u;
  QRgb* const pixels = reinterpret_cast<QRgb*>(Image.bits());
  for (std::size_t k = 0; k < Listed; ++k) {
    const std::uint32_t i = Touched[k];
    const std::uint32_t c = Cover[i];
    Cover[i] = 0;
    // Source over at the colour's alpha times the coverage.
    const std::uint32_t a = alpha == 255 ? c : (alpha * c + 127) / 255;
    pixels[i] = Over(sourceRb, sourceG, a, pixels[i]);
  }
  Listed = 0;
}

bool LayGlow(QImage& image, const QRect& clip, QPointF centre, double radius,
             const QColor& colour) {
  if (image.format() != QImage::Format_RGB32) return false;
  const QRect area = clip & image.rect();
  if (area.isEmpty() || !(radius > 0.0) || !std::isfinite(centre.x()) ||
      !std::isfinite(centre.y()) || !std::isfinite(radius))
    return true;
  // The alpha at a pixel whose centre lies sqrt(d2) from the glow's, in
  // steps of d2 up to the radius: each step's that of its middle.
  constexpr int kSteps = 4096;
  std::uint8_t alphas[kSteps];
  const double most = colour.alpha(), radius2 = radius * radius;
  for (int k = 0; k < kSteps; ++k) {
    const double t = std::sqrt((k + 0.5) / kSteps);
    alphas[k] = static_cast<std::uint8_t>(std::clamp(most * (1.0 - t), 0.0, 255.0) + 0.5);
  }
  const double perStep = kSteps / radius2;
  const QRgb source = colour.rgb();
  const std::uint32_t sourceRb = source & 0xff00ffu, sourceG = source & 0x00ff00u;
  const int top =
      std::max(area.top(), FloorWithin(centre.y() - radius - 0.5, area.top(), area.bottom()));
  const int bottom =
      std::min(area.bottom(), CeilWithin(centre.y() + radius - 0.5, area.top(), area.bottom()));
  for (int y = top; y <= bottom; ++y) {
    const double dy = y + 0.5 - centre.y();
    const double room = radius2 - dy * dy;
    if (room <= 0.0) continue;
    // The columns whose centres lie within the radius on this row.
    const double half = std::sqrt(room);
    const int first =
        std::max(area.left(), CeilWithin(centre.x() - half - 0.5, area.left(), area.right()));
    const int last =
        std::min(area.right(), FloorWithin(centre.x() + half - 0.5, area.left(), area.right()));
    QRgb* const row = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = first; x <= last; ++x) {
      const double dx = x + 0.5 - centre.x();
      const int step = std::min(kSteps - 1, static_cast<int>((dx * dx + dy * dy) * perStep));
      row[x] = Over(sourceRb, sourceG, alphas[step], row[x]);
    }
  }
  return true;
}
