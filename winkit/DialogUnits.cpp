/*
 * Turns dialog units into pixels: DialogFont picks the font, DialogBaseUnits measures it and
 * MapDialogUnits scales each edge with MulDiv.
 */
#include "DialogUnits.h"

#include <QFont>
#include <QFontMetrics>
#include <cstdint>

namespace winkit {

// The product is taken in 64 bits so that it can't overflow. Adding half the divisor to the
// magnitude rounds halves outward: 5 * 1 / 2 gives 3, and -5 gives -3. A zero divisor gives -1.
int MulDiv(int a, int b, int c) {
  if (c == 0) return -1;
  const std::int64_t product = static_cast<std::int64_t>(a) * b;
  const std::int64_t half = (c > 0 ? c : -c) / 2;
  const bool negative = (product < 0) != (c < 0);
  const std::int64_t magnitude = ((product < 0 ? -product : product) + half) / (c > 0 ? c : -c);
  return static_cast<int>(negative ? -magnitude : magnitude);
}

int FontPixelSize(int points) { return MulDiv(points, 96, 72); }

CBaseUnits DialogBaseUnits(const char* fontName, int points) {
  const QFontMetrics metrics(detail::DialogFont(fontName, points));
  // Average width over the 52 letters, rounded to the nearest pixel.
  const int extent = metrics.horizontalAdvance(
      QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
  // Halving last does the rounding: an extent of 338 gives 13, then 14 / 2 = 7 for an average of
  // 6.5.
  return {(extent / 26 + 1) / 2, metrics.height()};
}

CRect MapDialogUnits(const CBaseUnits& units, const CRect& r) {
  return {MulDiv(r.left, units.Width, 4), MulDiv(r.top, units.Height, 8),
          MulDiv(r.right, units.Width, 4), MulDiv(r.bottom, units.Height, 8)};
}

}  // namespace winkit

namespace winkit::detail {

QFont DialogFont(const char* fontName, int points) {
  QFont font(QString::fromLatin1(fontName != nullptr ? fontName : "MS Sans Serif"));
  font.setStyleHint(QFont::SansSerif);
  // Sizes of zero or less count as 8 points, which gives 11 pixels.
  font.setPixelSize(FontPixelSize(points > 0 ? points : 8));
  return font;
}

}  // namespace winkit::detail
