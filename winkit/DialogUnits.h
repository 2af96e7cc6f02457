// Dialog units to pixels: a dialog font's average character size, measured
// over the 52 letters, and the mapping of template rectangles.
#pragma once

#include "WinkitTypes.h"

class QFont;

struct CBaseUnits {
  int Width;   // average character width in pixels
  int Height;  // character height in pixels
};

namespace winkit {

// a * b / c rounded to the nearest integer, halves away from zero.
WINKIT_API int MulDiv(int a, int b, int c);
// The pixel size of a font of the given points on a 96 dpi screen.
WINKIT_API int FontPixelSize(int points);
// Base units of the named font at the given points (needs an application).
WINKIT_API CBaseUnits DialogBaseUnits(const char* fontName, int points);
// x * Width / 4 and y * Height / 8 for each edge.
WINKIT_API CRect MapDialogUnits(const CBaseUnits& units, const CRect& dialogUnits);

}  // namespace winkit

namespace winkit::detail {
QFont DialogFont(const char* fontName, int points);
}
