/*
 * Turns Qt's key, close and paint events into calls on the owning CDialog. Escape, Enter and the
 * close box all become commands through Command, and the owner's handlers decide what happens to
 * the window. Once the owner is detached, commands and OnPaint are skipped.
 */
#include "DialogWidget.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include "Dialog.h"
#include "Runtime.h"

CDialogWidget::CDialogWidget(CDialog* owner) : QDialog(nullptr), OwnerDialog(owner) {}

void CDialogWidget::Command(int id, int code) {
  if (OwnerDialog == nullptr) return;
  winkit::detail::CDispatchGuard guard;
  OwnerDialog->OnCommand(id, code);
}

// QDialog's own reject and accept aren't called, since they would hide the window before the
// handler has decided.
void CDialogWidget::reject() { Command(IDCANCEL, BN_CLICKED); }
void CDialogWidget::accept() { Command(IDOK, BN_CLICKED); }

void CDialogWidget::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Escape:
      Command(IDCANCEL, BN_CLICKED);
      return;
    case Qt::Key_Enter:
    case Qt::Key_Return:
      // Enter presses a focused push button; everywhere else it is OK.
      if (auto* button = qobject_cast<QPushButton*>(focusWidget());
          button != nullptr && button->isEnabled()) {
        // The click reports the button's own id. A focused check box is no QPushButton, so Enter
        // there means OK.
        button->click();
        return;
      }
      Command(IDOK, BN_CLICKED);
      return;
    default:
      QDialog::keyPressEvent(event);
  }
}

void CDialogWidget::closeEvent(QCloseEvent* event) {
  // With no owner left to ask, the close goes ahead.
  if (OwnerDialog == nullptr) {
    event->accept();
    return;
  }
  // The cancel handler decides: hide, destroy, or stay.
  event->ignore();
  Command(IDCANCEL, BN_CLICKED);
}

void CDialogWidget::paintEvent(QPaintEvent* event) {
  QDialog::paintEvent(event);
  if (OwnerDialog == nullptr) return;
  winkit::detail::CDispatchGuard guard;
  // While this is set, CPaintDC can open a painter and RequestOuterGeometry postpones its work.
  InPaint = true;
  OwnerDialog->OnPaint();
  InPaint = false;
}

void CDialogWidget::RequestOuterGeometry(const QRect& outer) {
  if (!InPaint) {
    ApplyOuterGeometry(outer);
    return;
  }
  QPointer<CDialogWidget> self(this);
  // The zero timer fires from the event loop, once the paint has returned; outer is copied because
  // the caller's rectangle is gone by then.
  QTimer::singleShot(0, this, [self, outer] {
    if (self) self->ApplyOuterGeometry(outer);
  });
}

void CDialogWidget::ApplyOuterGeometry(const QRect& outer) {
  const QRect frame = frameGeometry();
  const QRect client = geometry();
  // Qt sizes the client area, so the frame's share is taken off: a 310 x 240 frame around a 300 x
  // 210 client turns an outer 400 x 300 into 390 x 270. move takes the frame's corner and needs no
  // such correction.
  const int extraWidth = frame.width() - client.width();
  const int extraHeight = frame.height() - client.height();
  const QSize clientSize(std::max(0, outer.width() - extraWidth),
                         std::max(0, outer.height() - extraHeight));
  setFixedSize(clientSize);
  if (outer.topLeft() != frame.topLeft()) move(outer.topLeft());
}
