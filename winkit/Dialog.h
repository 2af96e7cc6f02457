// CDialog: a modeless dialog window created from a registered template, with
// command handlers by control id and notification code and the operations the
// system's windows use on themselves and on their controls.
#pragma once

#include <functional>
#include <map>
#include <string>

#include "DialogTemplate.h"
#include "WinkitTypes.h"

class QWidget;
class CDialogWidget;

class WINKIT_API CDialog {
 public:
  // templateId is the default for Create.
  explicit CDialog(int templateId = 0);
  // Destroys the window if it still exists.
  virtual ~CDialog();
  CDialog(const CDialog&) = delete;
  CDialog& operator=(const CDialog&) = delete;

  // Creates the modeless window from the registered template (0: the one given
  // at construction): the window, its controls, OnInitDialog, then shown when
  // the template has WS_VISIBLE. Creates the application when there is none.
  // False when the template is unknown, the window already exists or no
  // widget application can be had.
  bool Create(int templateId = 0, CDialog* parent = nullptr);

  // Called once the controls exist. True puts the focus on the first control
  // that takes it. The base does nothing more.
  virtual bool OnInitDialog();
  // The OK command (Enter where no button takes it). The base hides the window.
  virtual void OnOK();
  // The cancel command (Escape or the close box). The base hides the window.
  virtual void OnCancel();
  // A command from control id with a notification code: the base runs the
  // handler bound to (id, code), else IDOK / IDCANCEL go to OnOK / OnCancel.
  // True when handled.
  virtual bool OnCommand(int id, int code);
  // Painting of the client area, after the background; use CPaintDC inside.
  virtual void OnPaint() {}
  // The layer must close the window (application shutdown or the template's
  // library leaving). The base destroys the window and keeps the object;
  // windows that delete themselves on close override this with their Close.
  virtual void OnForcedClose();

  // Binds a handler to a control's notification, like a message map entry.
  void BindCommand(int id, int code, std::function<void()> handler);

  // --- the window
  bool HasWindow() const { return Window != nullptr; }
  int GetTemplateId() const { return TemplateId; }
  // The template the window was created from (null before Create).
  const CDialogTemplate* GetTemplate() const { return Template; }
  // Returns whether the window was visible before.
  bool ShowWindow(int command);
  // Destroys the window (the object stays). False when there was none.
  bool DestroyWindow();
  bool IsWindowVisible() const;
  bool IsIconic() const;
  std::string GetWindowText() const;
  void GetWindowRect(CRect& rect) const;  // outer rectangle, screen pixels
  void GetClientRect(CRect& rect) const;  // client area, origin 0, 0
  // Moves and sizes the outer rectangle (SWP_NOMOVE / SWP_NOSIZE keep one);
  // the z-order is never changed. Inside OnPaint the change is applied right
  // after the paint.
  bool SetWindowPos(const CDialog* insertAfter, int x, int y, int cx, int cy, unsigned flags);
  void Invalidate(bool erase = true);
  void InvalidateRect(const CRect* rect, bool erase = true);
  // Dialog units to pixels with this window's font (x * avgWidth / 4,
  // y * height / 8, rounded).
  void MapDialogRect(CRect& rect) const;

  // --- the controls (ids of the template; unknown ids do nothing)
  bool SetDlgItemText(int id, const char* text);
  bool SetDlgItemText(int id, const std::string& text) { return SetDlgItemText(id, text.c_str()); }
  // Copies at most size - 1 characters and a NUL; returns the length copied.
  int GetDlgItemText(int id, char* buffer, int size) const;
  std::string GetDlgItemText(int id) const;
  // The text as a decimal integer: optional blanks, a minus sign when signed,
  // digits, optional blanks. *translated tells whether it was one; 0 if not.
  int GetDlgItemInt(int id, bool* translated = nullptr, bool isSigned = true) const;
  bool SetDlgItemInt(int id, int value, bool isSigned = true);
  bool EnableDlgItem(int id, bool enable);
  bool IsDlgItemEnabled(int id) const;
  bool CheckDlgButton(int id, int check);
  int IsDlgButtonChecked(int id) const;

  // A message box owned by this window (through the prompt seam).
  int MessageBox(const char* text, const char* caption = nullptr, unsigned type = MB_OK);

  // --- for hosts and tests
  QWidget* GetWidget() const;
  QWidget* GetDlgItemWidget(int id) const;
  // Renders the client area with its controls into a PNG file.
  bool SaveImage(const std::string& path) const;
  // Whether object is a CDialog that has not been deleted yet.
  static bool IsLive(const CDialog* object);

 private:
  friend class CDialogWidget;
  void DetachWindow();

  int TemplateId;
  const CDialogTemplate* Template = nullptr;
  CDialogWidget* Window = nullptr;
  std::map<int, QWidget*> Items;
  std::map<std::pair<int, int>, std::function<void()>> Handlers;
};
