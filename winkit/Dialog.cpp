/*
 * Builds a Qt window from a dialog template and keeps a map from control id to widget, through
 * which texts, numbers, check marks and enabled state are read and written. Create finds the
 * template, makes the widgets and then runs OnInitDialog; from then on clicks, text changes and
 * keys arrive at OnCommand, which tries a bound handler before OnOK or OnCancel. Window is null
 * before Create and after DetachWindow, and the window operations test it first. A CDialog
 * therefore outlives its window and can create another one.
 */
#include "Dialog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPointer>
#include <climits>
#include <cstring>
#include <vector>

#include "Application.h"
#include "Controls.h"
#include "DialogUnits.h"
#include "DialogWidget.h"
#include "Prompts.h"
#include "Runtime.h"

namespace {

QString Latin1(const char* text) { return QString::fromLatin1(text != nullptr ? text : ""); }

// The first matching class decides. A widget of none of these classes gives its window title; item
// must not be null.
QString ItemText(QWidget* item) {
  if (auto* label = qobject_cast<QLabel*>(item)) return label->text();
  if (auto* edit = qobject_cast<QLineEdit*>(item)) return edit->text();
  if (auto* button = qobject_cast<QAbstractButton*>(item)) return button->text();
  return item->windowTitle();
}

// Signed or unsigned decimal integer with optional surrounding blanks.
bool ParseInt(const std::string& text, bool isSigned, int& value) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (isSigned && i < text.size() && text[i] == '-') {
    negative = true;
    ++i;
  }
  long long magnitude = 0;
  std::size_t digits = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
    magnitude = magnitude * 10 + (text[i] - '0');
    // Testing after each digit also keeps magnitude from overflowing on long digit strings. The
    // bound is the largest unsigned 32-bit value, so "4294967296" fails at its tenth digit.
    if (magnitude > 4294967295LL) return false;
    ++i;
    ++digits;
  }
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  // Anything left over makes the text no number: "12 3" stops at the 3 and fails, as do blanks
  // alone. value is written only on success.
  if (digits == 0 || i != text.size()) return false;
  if (isSigned) {
    // The sign is applied before the range test so that "-2147483648" passes while "2147483648"
    // fails.
    const long long signedValue = negative ? -magnitude : magnitude;
    if (signedValue > INT_MAX || signedValue < INT_MIN) return false;
    value = static_cast<int>(signedValue);
  } else {
    // Values above INT_MAX come back negative, 4294967295 as -1; casting to unsigned restores
    // them. A minus sign never gets here, as it is only skipped when isSigned.
    value = static_cast<int>(static_cast<unsigned>(magnitude));
  }
  return true;
}

}  // namespace

CDialog::CDialog(int templateId) : TemplateId(templateId) { winkit::detail::AddLive(this); }

CDialog::~CDialog() {
  DestroyWindow();
  winkit::detail::RemoveLive(this);
}

bool CDialog::Create(int templateId, CDialog* parent) {
  if (Window != nullptr) return false;
  // An id given here replaces the one from the constructor and, once its template is found, is the
  // default for later calls.
  const int id = templateId != 0 ? templateId : TemplateId;
  const CDialogTemplate* t = winkit::FindTemplate(id);
  // These tests come before any member changes, so a refused call leaves the object as it was.
  if (t == nullptr || winkit::ExistingApplication() == nullptr) return false;
  TemplateId = id;
  Template = t;

  Window = new CDialogWidget(this);
  Window->setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                         Qt::WindowCloseButtonHint);
  Window->setWindowTitle(Latin1(t->Caption));
  Window->setFont(winkit::detail::DialogFont(t->FontName, t->FontPoints));
  Window->setSizeGripEnabled(false);
  // A plug-in's window closing never ends the host's event loop.
  Window->setAttribute(Qt::WA_QuitOnClose, false);
  const CBaseUnits units = winkit::DialogBaseUnits(t->FontName, t->FontPoints);
  // This is the client size; the frame comes on top. With base units of 6 x 13, a template of 200
  // x 100 gives 300 x 163 pixels (162.5 rounded up).
  const CRect size = winkit::MapDialogUnits(units, {0, 0, t->Cx, t->Cy});
  Window->setFixedSize(size.Width(), size.Height());
  // The parent only lends its position; the new window doesn't become its Qt child.
  if (parent != nullptr && parent->Window != nullptr) {
    Window->move(parent->Window->pos());
  }

  QWidget* firstFocus = nullptr;
  std::vector<QWidget*> controls;
  for (int i = 0; i < t->ControlCount; ++i) {
    const CControlTemplate& c = t->Controls[i];
    // The QPointer turns null when the widget is deleted, so a notification that comes later is
    // dropped instead of reaching a dead window.
    QPointer<CDialogWidget> window(Window);
    auto notify = [window](int controlId, int code) {
      if (window.isNull() || window->Owner() == nullptr) return;
      winkit::detail::CDispatchGuard guard;
      window->Owner()->OnCommand(controlId, code);
    };
    QWidget* item = winkit::detail::CreateControl(Window, c, units, notify);
    controls.push_back(item);
    // Controls with IDC_STATIC can't be found by id, though FitStatics still gets them. When an id
    // occurs twice, emplace keeps the first control.
    if (c.Id != IDC_STATIC) Items.emplace(c.Id, item);
    if (firstFocus == nullptr && winkit::detail::TakesFocus(c) && item->isEnabled())
      firstFocus = item;
  }
  // Runs after the loop because it needs all the widgets, in template order, to find the free room
  // beside a text.
  winkit::detail::FitStatics(*t, controls, units);

  // Runs before the window is shown, so an override can fill in the controls unseen. Its result
  // only decides the focus; false doesn't make Create fail. If it destroys the window, firstFocus
  // is stale, hence the test of Window before its use.
  const bool focus = OnInitDialog();
  if (Window == nullptr) return false;  // destroyed while initialising
  if (focus && firstFocus != nullptr) firstFocus->setFocus(Qt::OtherFocusReason);
  if ((t->Style & WS_VISIBLE) != 0) Window->show();
  return true;
}

bool CDialog::OnInitDialog() { return true; }

// Hiding keeps the window and its control contents: ShowWindow brings it back, while Create is
// refused until DestroyWindow has run.
void CDialog::OnOK() { ShowWindow(SW_HIDE); }

void CDialog::OnCancel() { ShowWindow(SW_HIDE); }

bool CDialog::OnCommand(int id, int code) {
  // Bound handlers come first, so one bound to IDOK with BN_CLICKED replaces OnOK rather than
  // adding to it.
  auto it = Handlers.find({id, code});
  if (it != Handlers.end()) {
    // A copy: the handler may delete this object.
    auto handler = it->second;
    // No member may be touched after this call.
    handler();
    return true;
  }
  if (code == BN_CLICKED && id == IDOK) {
    OnOK();
    return true;
  }
  if (code == BN_CLICKED && id == IDCANCEL) {
    OnCancel();
    return true;
  }
  return false;
}

void CDialog::OnForcedClose() { DestroyWindow(); }

// A second binding for the same pair replaces the first. Bindings don't need a window: they can be
// made before Create and they survive DestroyWindow.
void CDialog::BindCommand(int id, int code, std::function<void()> handler) {
  Handlers[{id, code}] = std::move(handler);
}

bool CDialog::ShowWindow(int command) {
  if (Window == nullptr) return false;
  const bool wasVisible = Window->isVisible();
  switch (command) {
    case SW_HIDE:
      Window->hide();
      break;
    case SW_SHOWNORMAL:
    case SW_RESTORE:
      // Clears only the two state bits, since show alone would leave a minimized window minimized.
      Window->setWindowState(Window->windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized));
      Window->show();
      Window->raise();
      break;
    case SW_SHOWMINIMIZED:
    case SW_MINIMIZE:
      Window->showMinimized();
      break;
    default:
      Window->show();
      break;
  }
  return wasVisible;
}

// Forgets the window without deleting it. Items must go too, as its pointers are to the window's
// widgets; Handlers and Template stay.
void CDialog::DetachWindow() {
  Window = nullptr;
  Items.clear();
}

bool CDialog::DestroyWindow() {
  if (Window == nullptr) return false;
  // The members are cleared before the widget is disposed of, so code that runs meanwhile finds no
  // window and a nested DestroyWindow returns false.
  CDialogWidget* window = Window;
  DetachWindow();
  winkit::detail::DisposeWidget(window);
  return true;
}

bool CDialog::IsWindowVisible() const { return Window != nullptr && Window->isVisible(); }

bool CDialog::IsIconic() const { return Window != nullptr && Window->isMinimized(); }

std::string CDialog::GetWindowText() const {
  return Window != nullptr ? Window->windowTitle().toStdString() : std::string();
}

void CDialog::GetWindowRect(CRect& rect) const {
  if (Window == nullptr) {
    rect = {};
    return;
  }
  const QRect r = Window->frameGeometry();
  // Right and bottom lie one past the last pixel, unlike QRect::right(): left 10 and width 300
  // give 310, not 309.
  rect = {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

void CDialog::GetClientRect(CRect& rect) const {
  rect = {};
  if (Window != nullptr) rect = {0, 0, Window->width(), Window->height()};
}

bool CDialog::SetWindowPos(const CDialog*, int x, int y, int cx, int cy, unsigned flags) {
  if (Window == nullptr) return false;
  const QRect frame = Window->frameGeometry();
  // Starts from the present frame, so whichever part a flag excludes keeps its value.
  QRect outer(frame.topLeft(), frame.size());
  if ((flags & SWP_NOMOVE) == 0) outer.moveTo(x, y);
  if ((flags & SWP_NOSIZE) == 0) outer.setSize(QSize(cx, cy));
  // During a paint the change is still pending when this returns true, and GetWindowRect goes on
  // giving the old rectangle until then.
  Window->RequestOuterGeometry(outer);
  return true;
}

void CDialog::Invalidate(bool) {
  if (Window != nullptr) Window->update();
}

void CDialog::InvalidateRect(const CRect* rect, bool) {
  if (Window == nullptr) return;
  if (rect == nullptr) {
    Window->update();
  } else {
    Window->update(rect->left, rect->top, rect->Width(), rect->Height());
  }
}

void CDialog::MapDialogRect(CRect& rect) const {
  // Without a template yet, the default dialog font at 8 points is used.
  const CDialogTemplate* t = Template;
  const CBaseUnits units = t != nullptr ? winkit::DialogBaseUnits(t->FontName, t->FontPoints)
                                        : winkit::DialogBaseUnits(nullptr, 8);
  rect = winkit::MapDialogUnits(units, rect);
}

// Null text counts as empty. Check boxes and push buttons share the QAbstractButton branch; other
// widgets are refused, although GetDlgItemText can read their window title.
bool CDialog::SetDlgItemText(int id, const char* text) {
  QWidget* item = GetDlgItemWidget(id);
  if (item == nullptr) return false;
  const QString value = Latin1(text);
  if (auto* label = qobject_cast<QLabel*>(item)) {
    label->setText(value);
  } else if (auto* edit = qobject_cast<QLineEdit*>(item)) {
    // Setting the text notifies EN_CHANGE, as typing does.
    winkit::detail::CDispatchGuard guard;
    edit->setText(value);
  } else if (auto* button = qobject_cast<QAbstractButton*>(item)) {
    button->setText(value);
  } else {
    return false;
  }
  return true;
}

int CDialog::GetDlgItemText(int id, char* buffer, int size) const {
  if (buffer == nullptr || size <= 0) return 0;
  const std::string text = GetDlgItemText(id);
  // With size 8, "Hello World" is cut to "Hello W" and 7 is returned. A full buffer therefore
  // doesn't tell whether the text was cut.
  const int length = std::min<int>(static_cast<int>(text.size()), size - 1);
  std::memcpy(buffer, text.data(), static_cast<std::size_t>(length));
  buffer[length] = '\0';
  return length;
}

std::string CDialog::GetDlgItemText(int id) const {
  QWidget* item = GetDlgItemWidget(id);
  if (item == nullptr) return std::string();
  // Latin-1 has one byte per character, so the buffer version can cut at any byte.
  return ItemText(item).toLatin1().toStdString();
}

int CDialog::GetDlgItemInt(int id, bool* translated, bool isSigned) const {
  int value = 0;
  // *translated is what tells a real 0 from a missing control or a text that is no number.
  const bool ok = GetDlgItemWidget(id) != nullptr && ParseInt(GetDlgItemText(id), isSigned, value);
  if (translated != nullptr) *translated = ok;
  return ok ? value : 0;
}

bool CDialog::SetDlgItemInt(int id, int value, bool isSigned) {
  // Unsigned -1 is written as 4294967295, which GetDlgItemInt with isSigned false reads back as
  // -1.
  const std::string text =
      isSigned ? std::to_string(value) : std::to_string(static_cast<unsigned>(value));
  return SetDlgItemText(id, text);
}

bool CDialog::EnableDlgItem(int id, bool enable) {
  QWidget* item = GetDlgItemWidget(id);
  if (item == nullptr) return false;
  // The result is the state before the call. False thus means either that the control was enabled
  // or that there is none.
  const bool wasDisabled = !item->isEnabled();
  item->setEnabled(enable);
  return wasDisabled;
}

bool CDialog::IsDlgItemEnabled(int id) const {
  QWidget* item = GetDlgItemWidget(id);
  return item != nullptr && item->isEnabled();
}

bool CDialog::CheckDlgButton(int id, int check) {
  auto* box = qobject_cast<QAbstractButton*>(GetDlgItemWidget(id));
  if (box == nullptr || !box->isCheckable()) return false;
  // Values other than BST_CHECKED clear the mark. Qt's setChecked emits no clicked signal, unlike
  // a user's click.
  box->setChecked(check == BST_CHECKED);
  return true;
}

int CDialog::IsDlgButtonChecked(int id) const {
  auto* box = qobject_cast<QAbstractButton*>(GetDlgItemWidget(id));
  return box != nullptr && box->isCheckable() && box->isChecked() ? BST_CHECKED : BST_UNCHECKED;
}

int CDialog::MessageBox(const char* text, const char* caption, unsigned type) {
  // Null is replaced because a std::string can't be built from it. CQtPrompts titles a box without
  // caption "Error".
  return winkit::Prompts().ShowMessage(this, text != nullptr ? text : "",
                                       caption != nullptr ? caption : "", type);
}

QWidget* CDialog::GetWidget() const { return Window; }

QWidget* CDialog::GetDlgItemWidget(int id) const {
  // Null for unknown ids, for IDC_STATIC and whenever there is no window; the item methods rely on
  // this.
  auto it = Items.find(id);
  return it != Items.end() ? it->second : nullptr;
}

bool CDialog::SaveImage(const std::string& path) const {
  if (Window == nullptr) return false;
  // grab paints the widget afresh, so OnPaint runs here, and the window needn't be visible. False
  // also when the file can't be written.
  return Window->grab().save(QString::fromStdString(path), "PNG");
}
