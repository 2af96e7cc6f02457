// CPaintDC: painting of a dialog's client area inside its OnPaint. Outside a
// paint it draws nothing.
#pragma once

#include <memory>

#include "WinkitTypes.h"

class CDialog;
class QPainter;

class WINKIT_API CPaintDC {
 public:
  explicit CPaintDC(CDialog* window);
  ~CPaintDC();
  CPaintDC(const CPaintDC&) = delete;
  CPaintDC& operator=(const CPaintDC&) = delete;

  bool IsPainting() const { return Painter != nullptr; }
  // Fills width x height pixels at x, y with one colour.
  void FillSolidRect(int x, int y, int width, int height, COLORREF colour);
  void FillSolidRect(const CRect& rect, COLORREF colour) {
    FillSolidRect(rect.left, rect.top, rect.Width(), rect.Height(), colour);
  }

 private:
  std::unique_ptr<QPainter> Painter;
};
