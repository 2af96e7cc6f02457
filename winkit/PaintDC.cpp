/*
 * Fills rectangles on a dialog's widget through a QPainter held for the object's lifetime.
 */
#include "PaintDC.h"

#include <QPainter>

#include "Dialog.h"
#include "DialogWidget.h"

CPaintDC::CPaintDC(CDialog* window) {
  auto* widget = window != nullptr ? static_cast<CDialogWidget*>(window->GetWidget()) : nullptr;
  // Without a painter, FillSolidRect does nothing. IsPainting is true only while OnPaint runs.
  if (widget != nullptr && widget->IsPainting()) Painter = std::make_unique<QPainter>(widget);
}

CPaintDC::~CPaintDC() = default;

void CPaintDC::FillSolidRect(int x, int y, int width, int height, COLORREF colour) {
  if (Painter == nullptr) return;
  Painter->fillRect(x, y, width, height,
                    QColor(GetRValue(colour), GetGValue(colour), GetBValue(colour)));
}
