#include "Controls.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>

namespace winkit::detail {
namespace {

QString Text(const SControlTemplate& c) {
  return QString::fromLatin1(c.Text != nullptr ? c.Text : "");
}

QWidget* MakeStatic(QWidget* parent, const SControlTemplate& c) {
  auto* label = new QLabel(Text(c), parent);
  label->setTextFormat(Qt::PlainText);
  Qt::Alignment horizontal = Qt::AlignLeft;
  if ((c.Style & 0x3u) == SS_CENTER) horizontal = Qt::AlignHCenter;
  if ((c.Style & 0x3u) == SS_RIGHT) horizontal = Qt::AlignRight;
  const bool centreVertically = (c.Style & SS_CENTERIMAGE) != 0;
  label->setAlignment(horizontal | (centreVertically ? Qt::AlignVCenter : Qt::AlignTop));
  label->setIndent(0);
  if ((c.Style & WS_BORDER) != 0) {
    label->setFrameStyle(QFrame::Box | QFrame::Plain);
    label->setLineWidth(1);
    label->setMargin(1);
  }
  return label;
}

QWidget* MakeEdit(QWidget* parent, const SControlTemplate& c,
                  const std::function<void(int, int)>& notify) {
  auto* edit = new QLineEdit(Text(c), parent);
  edit->setAlignment(((c.Style & ES_RIGHT) != 0 ? Qt::AlignRight : Qt::AlignLeft) |
                     Qt::AlignVCenter);
  if ((c.Style & ES_NUMBER) != 0) {
    // Digits only when typed; text set by the program is taken as it is.
    edit->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
  }
  const int id = c.Id;
  QObject::connect(edit, &QLineEdit::textChanged, edit, [notify, id] { notify(id, EN_CHANGE); });
  return edit;
}

QWidget* MakeButton(QWidget* parent, const SControlTemplate& c,
                    const std::function<void(int, int)>& notify) {
  auto* button = new QPushButton(Text(c), parent);
  button->setDefault((c.Style & BS_DEFPUSHBUTTON) != 0);
  const int id = c.Id;
  QObject::connect(button, &QPushButton::clicked, button, [notify, id] { notify(id, BN_CLICKED); });
  return button;
}

QWidget* MakeCheckBox(QWidget* parent, const SControlTemplate& c,
                      const std::function<void(int, int)>& notify) {
  auto* box = new QCheckBox(Text(c), parent);
  const int id = c.Id;
  QObject::connect(box, &QCheckBox::clicked, box, [notify, id] { notify(id, BN_CLICKED); });
  return box;
}

// Texts wrap where the rectangle holds two lines. A one-line left-aligned
// label without border may grow to the right up to the window's edge: the
// fonts at hand are a little wider than the one the layout was drawn for.
void FitStatic(QLabel* label, const SControlTemplate& c, const SBaseUnits& units) {
  const bool centreVertically = (c.Style & SS_CENTERIMAGE) != 0;
  const bool twoLines = label->height() >= 2 * units.Height;
  label->setWordWrap(!centreVertically && twoLines);
  if (twoLines || (c.Style & 0x3u) != SS_LEFT || (c.Style & WS_BORDER) != 0) return;
  const int needed = label->fontMetrics().horizontalAdvance(label->text()) + 1;
  const int room = label->parentWidget()->width() - label->x();
  if (needed > label->width()) label->resize(std::min(needed, room), label->height());
}

}  // namespace

bool TakesFocus(const SControlTemplate& c) {
  return c.Kind == EControlKind::Edit || c.Kind == EControlKind::PushButton ||
         c.Kind == EControlKind::AutoCheckBox;
}

QWidget* CreateControl(QWidget* parent, const SControlTemplate& c, const SBaseUnits& units,
                       const std::function<void(int, int)>& notify) {
  QWidget* widget = nullptr;
  switch (c.Kind) {
    case EControlKind::Static:
      widget = MakeStatic(parent, c);
      break;
    case EControlKind::GroupBox: {
      auto* group = new QGroupBox(Text(c), parent);
      group->setAttribute(Qt::WA_TransparentForMouseEvents);
      widget = group;
      break;
    }
    case EControlKind::Edit:
      widget = MakeEdit(parent, c, notify);
      break;
    case EControlKind::PushButton:
      widget = MakeButton(parent, c, notify);
      break;
    case EControlKind::AutoCheckBox:
      widget = MakeCheckBox(parent, c, notify);
      break;
  }
  const CRect r = MapDialogUnits(units, {c.X, c.Y, c.X + c.Cx, c.Y + c.Cy});
  widget->setGeometry(r.left, r.top, r.Width(), r.Height());
  if (c.Kind == EControlKind::Static) FitStatic(static_cast<QLabel*>(widget), c, units);
  widget->setEnabled((c.Style & WS_DISABLED) == 0);
  if (!TakesFocus(c)) widget->setFocusPolicy(Qt::NoFocus);
  widget->show();
  return widget;
}

}  // namespace winkit::detail
