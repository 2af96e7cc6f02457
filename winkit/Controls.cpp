/*
 * Makes the Qt widgets for the controls of a dialog template and later widens labels whose text
 * doesn't fit. CreateControl builds one widget by its kind, places it in pixels and connects
 * edits, buttons and check boxes to a callback that takes the control's id and a notification
 * code. FitStatics needs every widget of the dialog in place first, because it measures each label
 * against its neighbours.
 */
#include "Controls.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStyle>
#include <algorithm>

namespace winkit::detail {
namespace {

// A null text becomes an empty one; each byte is read as one Latin-1 character.
QString Text(const CControlTemplate& c) {
  return QString::fromLatin1(c.Text != nullptr ? c.Text : "");
}

// A group box as dialog templates draw it: an etched frame whose top line
// runs through the middle of the title, so the controls placed just below
// the title stay inside the frame.
class CGroupBox : public QGroupBox {
 public:
  CGroupBox(const QString& title, QWidget* parent) : QGroupBox(title, parent) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    const QFontMetrics metrics = fontMetrics();
    const int middle = metrics.height() / 2;
    // The 2 pixels taken off leave room for the light copy: drawRect reaches x + width, so the
    // frame ends at width() - 2 and the copy, one pixel further, at the last column. The same
    // holds for the height.
    const QRect frame(0, middle, width() - 2, height() - middle - 2);
    painter.setPen(palette().color(QPalette::Light));
    painter.drawRect(frame.translated(1, 1));
    painter.setPen(palette().color(QPalette::Mid));
    painter.drawRect(frame);
    if (title().isEmpty()) return;
    const int x = metrics.averageCharWidth();
    const QRect text(x, 0, std::min(metrics.horizontalAdvance(title()), width() - 2 * x),
                     metrics.height());
    // Clears the frame line behind the title and 2 pixels on either side, so it must come after
    // the frame and before the text.
    painter.fillRect(text.adjusted(-2, 0, 2, 0), palette().color(QPalette::Window));
    style()->drawItemText(&painter, text, Qt::AlignLeft | Qt::AlignTop | Qt::TextShowMnemonic,
                          palette(), isEnabled(), title(), QPalette::WindowText);
  }
};

QWidget* MakeStatic(QWidget* parent, const CControlTemplate& c) {
  auto* label = new QLabel(Text(c), parent);
  label->setTextFormat(Qt::PlainText);
  Qt::Alignment horizontal = Qt::AlignLeft;
  // The alignment is a number in the two lowest bits, not a set of flags, so both bits are
  // compared together.
  if ((c.Style & 0x3u) == SS_CENTER) horizontal = Qt::AlignHCenter;
  if ((c.Style & 0x3u) == SS_RIGHT) horizontal = Qt::AlignRight;
  const bool centreVertically = (c.Style & SS_CENTERIMAGE) != 0;
  label->setAlignment(horizontal | (centreVertically ? Qt::AlignVCenter : Qt::AlignTop));
  // Keeps Qt from adding an indent of its own to a label with a frame, which would shift the text.
  label->setIndent(0);
  if ((c.Style & WS_BORDER) != 0) {
    label->setFrameStyle(QFrame::Box | QFrame::Plain);
    label->setLineWidth(1);
    label->setMargin(1);
  }
  return label;
}

QWidget* MakeEdit(QWidget* parent, const CControlTemplate& c,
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
  // Connected after the constructor has set the first text, so that text sends no EN_CHANGE; a
  // later setText by the program does. The lambda copies notify and id because it outlives this
  // call.
  QObject::connect(edit, &QLineEdit::textChanged, edit, [notify, id] { notify(id, EN_CHANGE); });
  return edit;
}

QWidget* MakeButton(QWidget* parent, const CControlTemplate& c,
                    const std::function<void(int, int)>& notify) {
  auto* button = new QPushButton(Text(c), parent);
  // Only a template's BS_DEFPUSHBUTTON is a default button: Qt would otherwise
  // make every push button of a dialog an auto-default one, drawn and pressed
  // as the default.
  button->setAutoDefault(false);
  button->setDefault((c.Style & BS_DEFPUSHBUTTON) != 0);
  const int id = c.Id;
  QObject::connect(button, &QPushButton::clicked, button, [notify, id] { notify(id, BN_CLICKED); });
  return button;
}

QWidget* MakeCheckBox(QWidget* parent, const CControlTemplate& c,
                      const std::function<void(int, int)>& notify) {
  auto* box = new QCheckBox(Text(c), parent);
  const int id = c.Id;
  // clicked, unlike toggled, isn't sent when the program calls setChecked, so only a click is
  // reported.
  QObject::connect(box, &QCheckBox::clicked, box, [notify, id] { notify(id, BN_CLICKED); });
  return box;
}

// Texts wrap where the rectangle holds two lines.
void WrapStatic(QLabel* label, const CControlTemplate& c, const CBaseUnits& units) {
  const bool centreVertically = (c.Style & SS_CENTERIMAGE) != 0;
  // With a unit height of 16 a label 32 pixels high wraps and one of 31 doesn't. Vertically
  // centred texts stay on one line.
  label->setWordWrap(!centreVertically && label->height() >= 2 * units.Height);
}

// The horizontal span a label may take: inside the group box around it and
// clear of the controls beside it on its lines, never less than its own.
void FreeSpan(const QWidget* label, const std::vector<QWidget*>& widgets, const CDialogTemplate& t,
              int inset, int& lo, int& hi) {
  const QRect own = label->geometry();
  lo = inset;
  hi = label->parentWidget()->width() - inset;
  for (int j = 0; j < t.ControlCount; ++j) {
    const QWidget* other = widgets[static_cast<std::size_t>(j)];
    if (other == label) continue;
    const QRect g = other->geometry();
    // A group box around the label limits the span from inside; it must not go on to be treated as
    // a neighbour.
    if (t.Controls[j].Kind == EControlKind::GroupBox && g.contains(own)) {
      lo = std::max(lo, g.left() + inset);
      hi = std::min(hi, g.right() + 1 - inset);
      continue;
    }
    // Controls that share no pixel row with the label don't limit it, and neither do those that
    // overlap it sideways, which pass both tests below.
    if (g.top() > own.bottom() || own.top() > g.bottom()) continue;
    if (g.left() > own.right()) hi = std::min(hi, g.left() - inset);
    if (g.right() < own.left()) lo = std::max(lo, g.right() + 1 + inset);
  }
  // A neighbour closer than the inset would push the limit inside the label, so the label's own
  // edges are put back.
  lo = std::min(lo, own.left());
  hi = std::max(hi, own.right() + 1);
}

}  // namespace

bool TakesFocus(const CControlTemplate& c) {
  return c.Kind == EControlKind::Edit || c.Kind == EControlKind::PushButton ||
         c.Kind == EControlKind::AutoCheckBox;
}

QWidget* CreateControl(QWidget* parent, const CControlTemplate& c, const CBaseUnits& units,
                       const std::function<void(int, int)>& notify) {
  QWidget* widget = nullptr;
  switch (c.Kind) {
    case EControlKind::Static:
      widget = MakeStatic(parent, c);
      break;
    case EControlKind::GroupBox: {
      auto* group = new CGroupBox(Text(c), parent);
      // Clicks inside the frame go through to what lies beneath it.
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
  // Needs the geometry set above, since wrapping depends on the label's height in pixels.
  if (c.Kind == EControlKind::Static) WrapStatic(static_cast<QLabel*>(widget), c, units);
  widget->setEnabled((c.Style & WS_DISABLED) == 0);
  if (!TakesFocus(c)) widget->setFocusPolicy(Qt::NoFocus);
  // A child added to a window that is already visible stays hidden until it is shown.
  widget->show();
  return widget;
}

void FitStatics(const CDialogTemplate& t, const std::vector<QWidget*>& widgets,
                const CBaseUnits& units) {
  // Without one widget per control the indices wouldn't match, so the labels are left as they are.
  if (static_cast<int>(widgets.size()) != t.ControlCount) return;
  const int inset = std::max(1, units.Width / 2);
  for (int i = 0; i < t.ControlCount; ++i) {
    const CControlTemplate& c = t.Controls[i];
    auto* label = qobject_cast<QLabel*>(widgets[static_cast<std::size_t>(i)]);
    // Wrapped labels have room on further lines, and a bordered one would visibly change the size
    // of its frame.
    if (label == nullptr || c.Kind != EControlKind::Static || label->wordWrap() ||
        (c.Style & WS_BORDER) != 0)
      continue;
    const int needed = label->fontMetrics().horizontalAdvance(label->text()) + 1;
    const QRect own = label->geometry();
    if (needed <= own.width()) continue;
    int lo = 0;
    int hi = 0;
    FreeSpan(label, widgets, t, inset, lo, hi);
    int left = own.left();
    int right = own.right() + 1;
    switch (c.Style & 0x3u) {
      case SS_RIGHT:  // keeps its right edge, the column it lines up with
        left = std::max(lo, right - needed);
        break;
      case SS_CENTER:
        // Grows by half on each side, then moves left if the right side is short of room. A label
        // from 100 to 140 that needs 60 would take 90 to 150; with hi at 145 it takes 85 to 145,
        // if lo allows.
        left = std::max(lo, left - (needed - own.width()) / 2);
        right = std::min(hi, left + needed);
        left = std::max(lo, right - needed);
        break;
      default:  // keeps its left edge unless there is no room to the right
        right = std::min(hi, left + needed);
        left = std::max(lo, right - needed);
        break;
    }
    // Takes effect at once, so the labels after this one are measured against its new width and a
    // gap it has filled no longer counts as free.
    label->setGeometry(left, own.top(), right - left, own.height());
  }
}

}  // namespace winkit::detail
