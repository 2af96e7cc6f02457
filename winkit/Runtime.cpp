// The layer's process-wide state: live dialogs, deferred widget deletion,
// registered templates and the shared application.
#include "Runtime.h"

#include <QApplication>
#include <QPointer>
#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <vector>

#include "Application.h"
#include "Dialog.h"
#include "DialogTemplate.h"
#include "DialogWidget.h"

namespace {

// Never destroyed: windows may be closed from other libraries' exit code.
struct CState {
  std::vector<CDialog*> Live;
  std::vector<QPointer<CDialogWidget>> Doomed;
  std::vector<const CDialogTemplate*> Templates;
  int DispatchDepth = 0;
  QApplication* WatchedApp = nullptr;
  bool AppGone = false;
};

CState& State() {
  static CState* state = new CState;
  return *state;
}

void UseCNumbers() { std::setlocale(LC_NUMERIC, "C"); }

// Marks the end of the application the windows live in, so that nothing
// touches widgets afterwards.
void Watch(QApplication* app) {
  CState& state = State();
  if (state.WatchedApp == app) return;
  state.WatchedApp = app;
  state.AppGone = false;
  QObject::connect(app, &QObject::destroyed, [] {
    State().AppGone = true;
    State().WatchedApp = nullptr;
  });
}

// At exit: every window goes while the application still exists. The
// application the layer made itself is left to the process's end: Qt's own
// exit code may already have released what its destructor needs.
void CloseWindowsAtExit() { winkit::DestroyAllWindows(); }

}  // namespace

namespace winkit::detail {

CDispatchGuard::CDispatchGuard() { ++State().DispatchDepth; }
CDispatchGuard::~CDispatchGuard() { --State().DispatchDepth; }
bool CDispatchGuard::Active() { return State().DispatchDepth > 0; }

void DisposeWidget(CDialogWidget* widget) {
  widget->Detach();
  if (ApplicationGone()) return;  // the application has taken the window with it
  widget->hide();
  if (CDispatchGuard::Active()) {
    State().Doomed.emplace_back(widget);
    widget->deleteLater();
  } else {
    delete widget;
  }
}

void AddLive(CDialog* dialog) { State().Live.push_back(dialog); }

void RemoveLive(CDialog* dialog) {
  auto& live = State().Live;
  live.erase(std::remove(live.begin(), live.end(), dialog), live.end());
}

bool ApplicationGone() { return State().AppGone; }

}  // namespace winkit::detail

bool CDialog::IsLive(const CDialog* object) {
  const auto& live = State().Live;
  return std::find(live.begin(), live.end(), object) != live.end();
}

namespace winkit {

bool NeedsOffscreen() {
  auto unset = [](const char* name) {
    const char* value = std::getenv(name);
    return value == nullptr || *value == '\0';
  };
  return unset("QT_QPA_PLATFORM") && unset("DISPLAY") && unset("WAYLAND_DISPLAY");
}

void UseOffscreenWithoutDisplay() {
  if (NeedsOffscreen()) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
}

QApplication* ExistingApplication() {
  QCoreApplication* core = QCoreApplication::instance();
  if (core == nullptr) return nullptr;
  auto* app = qobject_cast<QApplication*>(core);
  if (app != nullptr) Watch(app);
  return app;
}

QApplication* EnsureApplication() {
  if (QCoreApplication::instance() != nullptr) return ExistingApplication();
  // Without a display and without a chosen platform, windows are drawn
  // offscreen rather than failing the whole process.
  static char name[] = "trivane";
  static char platform[] = "-platform";
  static char offscreen[] = "offscreen";
  static char* argv[] = {name, platform, offscreen, nullptr};
  static int argc = NeedsOffscreen() ? 3 : 1;
  auto* app = new QApplication(argc, argv);
  UseCNumbers();
  Watch(app);
  std::atexit(CloseWindowsAtExit);
  return app;
}

void DestroyAllWindows() {
  // Closing one window may close others (a panel closes its map): take them
  // one at a time, oldest first, until none with a window is left.
  std::vector<CDialog*> done;
  for (;;) {
    CDialog* next = nullptr;
    for (CDialog* dialog : State().Live) {
      if (dialog->HasWindow() && std::find(done.begin(), done.end(), dialog) == done.end()) {
        next = dialog;
        break;
      }
    }
    if (next == nullptr) break;
    done.push_back(next);
    next->OnForcedClose();
    if (CDialog::IsLive(next) && next->HasWindow()) next->DestroyWindow();
  }
  FlushDestroyedWindows();
}

void FlushDestroyedWindows() {
  CState& state = State();
  auto doomed = std::move(state.Doomed);
  state.Doomed.clear();
  if (state.AppGone) return;
  for (auto& widget : doomed) delete widget.data();
}

int OpenWindowCount() {
  int count = 0;
  for (CDialog* dialog : State().Live) count += dialog->HasWindow() ? 1 : 0;
  return count;
}

bool RegisterTemplate(const CDialogTemplate* dialogTemplate) {
  if (dialogTemplate == nullptr) return false;
  State().Templates.push_back(dialogTemplate);
  return true;
}

void UnregisterTemplate(const CDialogTemplate* dialogTemplate) {
  auto& templates = State().Templates;
  auto it = std::find(templates.rbegin(), templates.rend(), dialogTemplate);
  if (it != templates.rend()) templates.erase(std::next(it).base());
}

const CDialogTemplate* FindTemplate(int id) {
  const auto& templates = State().Templates;
  for (auto it = templates.rbegin(); it != templates.rend(); ++it) {
    if ((*it)->Id == id) return *it;
  }
  return nullptr;
}

}  // namespace winkit

CTemplateModule::CTemplateModule(std::initializer_list<const CDialogTemplate*> templates)
    : Templates(templates) {
  Registered = true;
  for (const CDialogTemplate* t : Templates) Registered = winkit::RegisterTemplate(t) && Registered;
}

CTemplateModule::~CTemplateModule() {
  auto ours = [this](const CDialog* dialog) {
    for (const CDialogTemplate* t : Templates) {
      if (t != nullptr && t == dialog->GetTemplate()) return true;
    }
    return false;
  };
  // Close first (a window may close its companions), then delete what is left.
  for (;;) {
    CDialog* next = nullptr;
    for (CDialog* dialog : State().Live) {
      if (ours(dialog)) {
        next = dialog;
        break;
      }
    }
    if (next == nullptr) break;
    if (next->HasWindow()) next->OnForcedClose();
    if (CDialog::IsLive(next)) delete next;
  }
  winkit::FlushDestroyedWindows();
  for (const CDialogTemplate* t : Templates) winkit::UnregisterTemplate(t);
}

CApplication::CApplication(int& argc, char** argv) : App(nullptr), Owned(false) {
  if (QCoreApplication::instance() == nullptr) {
    App = new QApplication(argc, argv);
    Owned = true;
    UseCNumbers();
  } else {
    App = qobject_cast<QApplication*>(QCoreApplication::instance());
  }
  if (App != nullptr) Watch(App);
}

CApplication::~CApplication() {
  winkit::DestroyAllWindows();
  if (Owned) delete App;
}

int CApplication::Exec() { return App != nullptr ? App->exec() : 1; }
