#include "GuiApplication.h"

#include <QGuiApplication>
#include <cstdlib>

void SelectPlatformForDisplay() {
  const char* display = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  const bool none = (!display || !*display) && (!wayland || !*wayland);
  if (none && !std::getenv("QT_QPA_PLATFORM")) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
}

void EnsureGuiApplication() {
  if (QCoreApplication::instance()) return;
  SelectPlatformForDisplay();
  static int argc = 1;
  static char name[] = "trivane-sim";
  static char* argv[] = {name, nullptr};
  // Qt's start-up notes (a missing XDG_RUNTIME_DIR and the like) are not
  // the run's business: silenced while the application is made.
  const QtMessageHandler previous =
      qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
  // Lives until the process ends, like the application of a program's main.
  static QGuiApplication* app = new QGuiApplication(argc, argv);
  (void)app;
  qInstallMessageHandler(previous);
}
