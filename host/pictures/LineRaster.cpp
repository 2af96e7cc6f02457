#include "LineRaster.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// The blends are inlined into the pixel loops.
#if defined(__GNUC__)
#define LINE_RASTER_INLINE inline __attribute__((always_inline))
#else
#define LINE_RASTER_INLINE inline
#endif

namespace {

// Code built for AVX (as some of Qt's drawing is, where the processor has
// it) can leave the upper halves of the vector registers marked in use;
// until they are cleared, every SSE instruction waits on the one before
// that wrote its register, which makes the loops here several times slower.
// Cleared on entry, where the processor has AVX.
void ClearUpperHalves() {
#if defined(__GNUC__) && defined(__x86_64__)
  static const bool avx = __builtin_cpu_supports("avx");
  if (avx) __asm__ volatile("vzeroupper");
#endif
}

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
LINE_RASTER_INLINE QRgb Over(std::uint32_t sourceRb, std::uint32_t sourceG, std::uint32_t a,
                             QRgb p) {
  const std::uint32_t keep = 255 - a;
  std::uint32_t rb = sourceRb * a + (p & 0xff00ffu) * keep + 0x800080u;
  rb = ((rb + ((rb >> 8) & 0xff00ffu)) >> 8) & 0xff00ffu;
  std::uint32_t g = sourceG * a + (p & 0x00ff00u) * keep + 0x008000u;
  g = ((g + ((g >> 8) & 0x00ff00u)) >> 8) & 0x00ff00u;
  return 0xff000000u | rb | g;
}

constexpr int kGlowSteps = 4096;  // the glow's steps of the square distance

std::uint32_t Load4(const std::uint8_t* p) {
  std::uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

void Store4(std::uint8_t* p, std::uint32_t v) { std::memcpy(p, &v, 4); }

// The geometry of a segment as the pixels of a row see it, relative to the
// segment's first point a: e = b - a, t per unit of (p - a) . e (1 / |e|^2),
// the line's reach and a pixel's most shade.
struct CSegmentFrame {
  float Ex, Ey, Along, Reach, Most;
};

#if defined(__SSE2__)

// How much of each of the four pixels from (px, py) along the row the
// line covers, a byte each: by how far the pixel's centre (relative to the
// segment's first point) lies inside the line's edge, in 255ths, at most
// `Most`; a value that is not a number gives none.
struct CShades4 {
  explicit CShades4(const CSegmentFrame& f)
      : Ex(_mm_set1_ps(f.Ex)),
        Ey(_mm_set1_ps(f.Ey)),
        Along(_mm_set1_ps(f.Along)),
        Reach(_mm_set1_ps(f.Reach)),
        Most(_mm_set1_ps(f.Most)) {}
  LINE_RASTER_INLINE std::uint32_t operator()(float px0, float py) const {
    const __m128 zero = _mm_setzero_ps();
    const __m128 px = _mm_add_ps(_mm_set1_ps(px0), _mm_setr_ps(0.0f, 1.0f, 2.0f, 3.0f));
    const __m128 vpy = _mm_set1_ps(py);
    __m128 t = _mm_mul_ps(_mm_add_ps(_mm_mul_ps(px, Ex), _mm_mul_ps(vpy, Ey)), Along);
    t = _mm_min_ps(_mm_max_ps(t, zero), _mm_set1_ps(1.0f));
    const __m128 dx = _mm_sub_ps(px, _mm_mul_ps(t, Ex));
    const __m128 dy = _mm_sub_ps(vpy, _mm_mul_ps(t, Ey));
    const __m128 d = _mm_sqrt_ps(_mm_add_ps(_mm_mul_ps(dx, dx), _mm_mul_ps(dy, dy)));
    __m128 s = _mm_mul_ps(_mm_sub_ps(Reach, d), _mm_set1_ps(255.0f));
    s = _mm_max_ps(_mm_min_ps(Most, s), zero);  // not a number: none
    __m128i shade = _mm_cvttps_epi32(_mm_add_ps(s, _mm_set1_ps(0.5f)));
    shade = _mm_packs_epi32(shade, shade);
    return static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(shade, shade)));
  }
  __m128 Ex, Ey, Along, Reach, Most;
};

// The larger of each byte of two fours.
LINE_RASTER_INLINE std::uint32_t Max4(std::uint32_t a, std::uint32_t b) {
  return static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_max_epu8(
      _mm_cvtsi32_si128(static_cast<int>(a)), _mm_cvtsi32_si128(static_cast<int>(b)))));
}

// Over for four pixels at once, exactly as Over: `a` holds their alphas in
// its low four 16-bit lanes, `source` the colour's channels in 16-bit lanes
// twice.
LINE_RASTER_INLINE void Over4(QRgb* pixels, __m128i a, __m128i source) {
  const __m128i zero = _mm_setzero_si128(), full = _mm_set1_epi16(255);
  const __m128i half = _mm_set1_epi16(128);
  a = _mm_unpacklo_epi16(a, a);
  const __m128i a01 = _mm_unpacklo_epi32(a, a), a23 = _mm_unpackhi_epi32(a, a);
  const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels));
  const auto blend = [&](__m128i d, __m128i at) {
    __m128i v =
        _mm_add_epi16(_mm_mullo_epi16(source, at), _mm_mullo_epi16(d, _mm_sub_epi16(full, at)));
    v = _mm_add_epi16(v, half);
    return _mm_srli_epi16(_mm_add_epi16(v, _mm_srli_epi16(v, 8)), 8);
  };
  const __m128i low = blend(_mm_unpacklo_epi8(p, zero), a01);
  const __m128i high = blend(_mm_unpackhi_epi8(p, zero), a23);
  const __m128i out =
      _mm_or_si128(_mm_packus_epi16(low, high), _mm_set1_epi32(static_cast<int>(0xff000000u)));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(pixels), out);
}

__m128i Source4(QRgb source) {
  return _mm_unpacklo_epi8(_mm_set1_epi32(static_cast<int>(source & 0xffffffu)),
                           _mm_setzero_si128());
}

#else

// How much of a pixel whose centre lies (px, py) from the segment's first
// point the line covers: by how far the centre lies inside the line's edge,
// in 255ths, at most `Most`; a value that is not a number gives none.
LINE_RASTER_INLINE std::uint32_t ShadeAt(const CSegmentFrame& f, float px, float py) {
  float t = (px * f.Ex + py * f.Ey) * f.Along;
  t = t > 0.0f ? t : 0.0f;
  t = t < 1.0f ? t : 1.0f;
  const float dx = px - t * f.Ex, dy = py - t * f.Ey;
  float s = (f.Reach - std::sqrt(dx * dx + dy * dy)) * 255.0f;
  s = f.Most < s ? f.Most : s;
  s = s > 0.0f ? s : 0.0f;
  return static_cast<std::uint32_t>(s + 0.5f);
}

struct CShades4 {
  explicit CShades4(const CSegmentFrame& f) : Frame(f) {}
  std::uint32_t operator()(float px0, float py) const {
    std::uint32_t shades = 0;
    for (int k = 0; k < 4; ++k)
      shades |= ShadeAt(Frame, px0 + static_cast<float>(k), py) << (8 * k);
    return shades;
  }
  CSegmentFrame Frame;
};

std::uint32_t Max4(std::uint32_t a, std::uint32_t b) {
  std::uint32_t out = 0;
  for (int k = 0; k < 32; k += 8) out |= std::max((a >> k) & 0xffu, (b >> k) & 0xffu) << k;
  return out;
}

#endif

// A pixel's shade at `a` of the colour's alpha `alpha`: alpha a / 255 rounded.
std::uint32_t AtAlpha(std::uint32_t alpha, std::uint32_t a) {
  return alpha == 255 ? a : (alpha * a + 127) / 255;
}

// A touched four whose last pixels lie beyond the clip's last column.
constexpr std::uint32_t kCut = 0x80000000u;

}  // namespace

CLineRaster::CLineRaster(QImage& image, const QRect& clip, QPointF offset)
    : Image(image), Clip(clip & image.rect()), Offset(offset) {
  // Pixels are found by their index in the image's rows, which lie one
  // after the other (a 32-bit image's rows have no padding).
  Usable = image.format() == QImage::Format_RGB32 && !Clip.isEmpty() &&
           image.bytesPerLine() == static_cast<qsizetype>(image.width()) * 4;
  if (!Usable) return;
  // The clip's rows, whole, and four bytes more for the last four of the
  // last row.
  Stride = static_cast<std::size_t>(image.width());
  Cover.assign(Stride * static_cast<std::size_t>(Clip.height()) + 4, 0);
  Origin = static_cast<std::size_t>(Clip.top()) * Stride + static_cast<std::size_t>(Clip.left());
}

void CLineRaster::Stroke(const QPointF* points, std::size_t count, double width,
                         const QColor& colour) {
  if (!Usable || count == 0 || !(width > 0.0) || colour.alpha() == 0) return;
  if (width != Width) SetWidth(width);
  ClearUpperHalves();
  // A piece that lies wholly beyond the clip (by more than the line's
  // reach) covers nothing in it; nor does a segment of it whose two ends lie
  // beyond the same side (for most of the segments of a long piece that
  // only passes the clip).
  const double reach = Half + 1.0;
  const double top = Clip.top() - reach - Offset.y(),
               bottom = Clip.bottom() + 1 + reach - Offset.y();
  const double left = Clip.left() - reach - Offset.x(),
               right = Clip.right() + 1 + reach - Offset.x();
  double lowest = points[0].y(), highest = lowest, leftmost = points[0].x(), rightmost = leftmost;
  for (std::size_t k = 1; k < count; ++k) {
    lowest = std::min(lowest, points[k].y()), highest = std::max(highest, points[k].y());
    leftmost = std::min(leftmost, points[k].x()), rightmost = std::max(rightmost, points[k].x());
  }
  if (highest < top || lowest > bottom || rightmost < left || leftmost > right) return;
  if (count == 1) Segment(points[0] + Offset, points[0] + Offset);
  for (std::size_t k = 0; k + 1 < count; ++k) {
    const QPointF& a = points[k];
    const QPointF& b = points[k + 1];
    if ((a.y() < top && b.y() < top) || (a.y() > bottom && b.y() > bottom) ||
        (a.x() < left && b.x() < left) || (a.x() > right && b.x() > right))
      continue;
    Segment(a + Offset, b + Offset);
  }
  Lay(colour);
}

void CLineRaster::SetWidth(double width) {
  Width = width;
  Half = width / 2.0;
  // A pixel whose centre lies `Reach` or farther from the line is not
  // covered; a nearer one by how far its centre lies inside the edge, at
  // most the width for lines under a pixel.
  Reach = static_cast<float>(Half + 0.5);
  Most = static_cast<float>(std::min(1.0, 2.0 * Half) * 255.0);
}

void CLineRaster::Segment(QPointF a, QPointF b) {
  if (!std::isfinite(a.x()) || !std::isfinite(a.y()) || !std::isfinite(b.x()) ||
      !std::isfinite(b.y()))
    return;
  const double reach = Half + 0.5;
  const int left = Clip.left(), right = Clip.right(), top = Clip.top(), bottom = Clip.bottom();
  // Only the part of the segment within reach of the clip's pixels can
  // cover one of them: cut to that, the segment's points lie near the clip
  // (so that the pixels' distances from them keep their precision in
  // floats). A segment so long that its length overflows is left out.
  double ex = b.x() - a.x(), ey = b.y() - a.y();
  if (!std::isfinite(ex) || !std::isfinite(ey)) return;
  const double margin = reach + 1.0;
  const double nearLeft = left - margin, nearRight = right + 1 + margin;
  const double nearTop = top - margin, nearBottom = bottom + 1 + margin;
  const auto near = [&](QPointF p) {
    return p.x() >= nearLeft && p.x() <= nearRight && p.y() >= nearTop && p.y() <= nearBottom;
  };
  if (!near(a) || !near(b)) {
    double t0 = 0.0, t1 = 1.0;
    // Keeps the part of the segment where p t <= q.
    const auto within = [&](double p, double q) {
      if (p == 0.0) return q >= 0.0;
      const double t = q / p;
      if (p < 0.0)
        t0 = std::max(t0, t);
      else
        t1 = std::min(t1, t);
      return t0 <= t1;
    };
    if (!within(-ex, a.x() - nearLeft) || !within(ex, nearRight - a.x()) ||
        !within(-ey, a.y() - nearTop) || !within(ey, nearBottom - a.y()))
      return;
    const QPointF from = a;
    a = from + t0 * QPointF(ex, ey);
    b = from + t1 * QPointF(ex, ey);
    ex = b.x() - a.x(), ey = b.y() - a.y();
  }
  // Rows whose centre line comes within reach of the segment.
  const int yFirst = std::max(top, FloorWithin(std::min(a.y(), b.y()) - reach - 0.5, top, bottom));
  const int yLast = std::min(bottom, CeilWithin(std::max(a.y(), b.y()) + reach - 0.5, top, bottom));
  if (yFirst > yLast) return;
  // Along the rows: where the line crosses a row's centre line, as t (tc)
  // and as x (at); the part of the segment within reach of the row lies
  // within `dt` of tc, and every point within reach of the segment within
  // the line's own band, `across` either side of `at` (a segment all but
  // level is taken as level: its rows' stretches are its whole width).
  const bool level = std::fabs(ey) < 1e-9;
  const double perRow = level ? 0.0 : 1.0 / ey;
  const double dt = std::fabs(reach * perRow);
  const double across = reach * std::sqrt(ex * ex + ey * ey) * std::fabs(perRow);
  CSegmentFrame frame{static_cast<float>(ex), static_cast<float>(ey), 0.0f, Reach, Most};
  const float length2f = frame.Ex * frame.Ex + frame.Ey * frame.Ey;
  frame.Along = length2f > 0.0f ? 1.0f / length2f : 0.0f;
  const CShades4 shadesOf(frame);
  const int columns = Clip.width();
  const double end = columns + 1.0;
  std::size_t fours = 0;
  for (int y = yFirst; y <= yLast; ++y) {
    const double yc = y + 0.5;
    // The columns around the part of the segment within reach of this row.
    double lo, hi;
    if (!level) {
      const double tc = (yc - a.y()) * perRow;
      const double t0 = std::max(tc - dt, 0.0), t1 = std::min(tc + dt, 1.0);
      if (t0 > t1) continue;
      const double x0 = a.x() + t0 * ex, x1 = a.x() + t1 * ex, at = a.x() + tc * ex;
      lo = std::max(std::min(x0, x1) - reach, at - across);
      hi = std::min(std::max(x0, x1) + reach, at + across);
    } else {
      if (std::fabs(a.y() - yc) >= reach) continue;
      lo = std::min(a.x(), b.x()) - reach, hi = std::max(a.x(), b.x()) + reach;
    }
    // The clip's columns whose centres lie from lo to hi, by truncating
    // values kept from 0 to the clip's width and one (one column more where
    // hi falls on a centre: it lies beyond reach; a value that is not a
    // number gives the first).
    double first = lo - 0.5 - left + 1.0, last = hi - 0.5 - left + 1.0;
    first = first > 0.0 ? (first < end ? first : end) : 0.0;
    last = last > 0.0 ? (last < end ? last : end) : 0.0;
    const int from = std::max(0, static_cast<int>(first) - 1) & ~3;
    const int to = std::min(columns - 1, static_cast<int>(last));
    if (from > to) continue;
    // The row's stretch in fours of the clip's columns (so that a four is
    // always read as it was written); the pixels of a four beyond the
    // stretch lie beyond reach, those beyond the clip are given none.
    const std::size_t base = static_cast<std::size_t>(y - top) * Stride;
    const std::size_t most = static_cast<std::size_t>((to - from) / 4 + 1);
    if (Fours.size() < fours + most) Fours.resize(fours + most + 256);
    const float py = static_cast<float>(yc - a.y());
    const float px = static_cast<float>(left + from + 0.5 - a.x());
    for (int c = from; c <= to; c += 4) {
      CFour& f = Fours[fours++];
      f.Index = static_cast<std::uint32_t>(base + static_cast<std::size_t>(c));
      f.Mask = 0xffffffffu;
      if (c + 3 >= columns) {
        f.Mask >>= 8 * (c + 4 - columns);
        f.Index |= kCut;
      }
      f.Px = px + static_cast<float>(c - from), f.Py = py;
    }
  }
  // Then all the segment's fours at once: first their shades (the fours
  // apart, so that they are worked out side by side), then every pixel
  // takes the larger of its shade and the one it has; a four covered for
  // the first time is listed.
  for (std::size_t k = 0; k < fours; ++k) {
    CFour& f = Fours[k];
    f.Own = shadesOf(f.Px, f.Py) & f.Mask;
  }
  if (Touched.size() < Listed + fours) Touched.resize(Listed + fours + 1024);
  std::uint32_t* const touched = Touched.data();
  std::uint8_t* const cover = Cover.data();
  std::size_t n = Listed;
  for (std::size_t k = 0; k < fours; ++k) {
    const CFour& f = Fours[k];
    const std::uint32_t i = f.Index & ~kCut, shades = f.Own;
    const std::uint32_t had = Load4(cover + i);
    touched[n] = f.Index;
    n += static_cast<std::size_t>(((had & f.Mask) == 0) & (shades != 0));
    Store4(cover + i, Max4(had, shades));
  }
  Listed = n;
}

void CLineRaster::Lay(const QColor& colour) {
  const std::uint32_t alpha = static_cast<std::uint32_t>(colour.alpha());
  const QRgb source = colour.rgb();
  const std::uint32_t sourceRb = source & 0xff00ffu, sourceG = source & 0x00ff00u;
  QRgb* const pixels = reinterpret_cast<QRgb*>(Image.bits()) + Origin;
  const std::size_t columns = static_cast<std::size_t>(Clip.width());
#if defined(__SSE2__)
  const __m128i source4 = Source4(source), alpha4 = _mm_set1_epi16(static_cast<short>(alpha));
  const __m128i round = _mm_set1_epi16(127), by255 = _mm_set1_epi16(static_cast<short>(0x8081));
#endif
  // Source over at the colour's alpha times the coverage, four by four; the
  // coverage cleared for the next stroke.
  for (std::size_t k = 0; k < Listed; ++k) {
    const std::uint32_t i = Touched[k] & ~kCut;
    const std::uint32_t four = Load4(Cover.data() + i);
#if defined(__SSE2__)
    if ((Touched[k] & kCut) == 0) {
      Store4(Cover.data() + i, 0);
      __m128i a = _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(four)), _mm_setzero_si128());
      if (alpha != 255) {
        // (alpha a + 127) / 255, exactly: v / 255 is v 0x8081 >> 23 for 16 bits.
        a = _mm_add_epi16(_mm_mullo_epi16(a, alpha4), round);
        a = _mm_srli_epi16(_mm_mulhi_epu16(a, by255), 7);
      }
      Over4(pixels + i, a, source4);
      continue;
    }
#endif
    // One by one, up to the clip's last column (the bytes after it, of the
    // next row's four, kept).
    const std::size_t inRow = (Touched[k] & kCut) != 0 ? columns - (i % Stride) : 4;
    Store4(Cover.data() + i, inRow < 4 ? four & ~(0xffffffffu >> (8 * (4 - inRow))) : 0);
    for (std::size_t l = 0; l < inRow; ++l) {
      const std::uint32_t c = (four >> (8 * l)) & 0xffu;
      if (c != 0) pixels[i + l] = Over(sourceRb, sourceG, AtAlpha(alpha, c), pixels[i + l]);
    }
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
  ClearUpperHalves();
  // The alpha at a pixel whose centre lies sqrt(d2) from the glow's, in
  // steps of d2 up to the radius: each step's that of its middle. The
  // steps' distances, as a share of the radius, are worked out once.
  static const std::array<double, kGlowSteps> roots = [] {
    std::array<double, kGlowSteps> r;
    for (int k = 0; k < kGlowSteps; ++k) r[k] = std::sqrt((k + 0.5) / kGlowSteps);
    return r;
  }();
  constexpr int kSteps = kGlowSteps;
  const double most = colour.alpha(), radius2 = radius * radius;
  const double perStep = kSteps / radius2;
  const QRgb source = colour.rgb();
  const std::uint32_t sourceRb = source & 0xff00ffu, sourceG = source & 0x00ff00u;
#if defined(__SSE2__)
  const __m128i source4 = Source4(source);
#endif
  const int top =
      std::max(area.top(), FloorWithin(centre.y() - radius - 0.5, area.top(), area.bottom()));
  const int bottom =
      std::min(area.bottom(), CeilWithin(centre.y() + radius - 0.5, area.top(), area.bottom()));
  if (top > bottom) return true;
  // The alphas of the steps the rows reach: none nearer than the nearest row.
  const double nearest = centre.y() < top + 0.5      ? top + 0.5 - centre.y()
                         : centre.y() > bottom + 0.5 ? centre.y() - (bottom + 0.5)
                                                     : 0.0;
  const double lowest = nearest * nearest * perStep;
  std::uint8_t alphas[kSteps];
  for (int k = static_cast<int>(lowest < kSteps - 1.0 ? lowest : kSteps - 1.0); k < kSteps; ++k)
    alphas[k] = static_cast<std::uint8_t>(std::clamp(most * (1.0 - roots[k]), 0.0, 255.0) + 0.5);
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
    int x = first;
#if defined(__SSE2__)
    // Four pixels at a time, their steps worked out as below, two by two.
    const __m128d dy2 = _mm_set1_pd(dy * dy), across = _mm_set1_pd(perStep);
    const __m128d centreX = _mm_set1_pd(centre.x()), lastStep = _mm_set1_pd(kSteps - 1.0);
    for (; x + 3 <= last; x += 4) {
      const double x0 = x + 0.5;
      const __m128d dx01 = _mm_sub_pd(_mm_setr_pd(x0, x0 + 1.0), centreX);
      const __m128d dx23 = _mm_sub_pd(_mm_setr_pd(x0 + 2.0, x0 + 3.0), centreX);
      const auto steps = [&](__m128d dx) {
        return _mm_cvttpd_epi32(
            _mm_min_pd(_mm_mul_pd(_mm_add_pd(_mm_mul_pd(dx, dx), dy2), across), lastStep));
      };
      alignas(16) std::int32_t step[4];
      _mm_store_si128(reinterpret_cast<__m128i*>(step),
                      _mm_unpacklo_epi64(steps(dx01), steps(dx23)));
      const __m128i a = _mm_setr_epi16(alphas[step[0]], alphas[step[1]], alphas[step[2]],
                                       alphas[step[3]], 0, 0, 0, 0);
      Over4(row + x, a, source4);
    }
#endif
    for (; x <= last; ++x) {
      const double dx = x + 0.5 - centre.x();
      // The last step also for a square distance that is not a number.
      const double at = (dx * dx + dy * dy) * perStep;
      const int step = static_cast<int>(at < kSteps - 1.0 ? at : kSteps - 1.0);
      row[x] = Over(sourceRb, sourceG, alphas[step], row[x]);
    }
  }
  return true;
}
