#include "GuiApplication.h"

#include <fontconfig/fontconfig.h>

#include <QGuiApplication>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace {

QtMessageHandler PassOn = nullptr;

void FilterNotes(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (message.startsWith("QStandardPaths: XDG_RUNTIME_DIR not set") ||
      message.startsWith("This plugin does not support propagateSizeHints"))
    return;
  if (PassOn)
    PassOn(type, context, message);
  else
    std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
}

void StartGuiApplication() {
  if (QCoreApplication::instance()) return;
  // Pictures are painted into images: a display is never needed, and one that
  // DISPLAY names but is not there would abort the run.
  static int argc = 3;
  static char name[] = "trivane-sim";
  static char platform[] = "-platform";
  static char offscreen[] = "offscreen";
  static char* argv[] = {name, platform, offscreen, nullptr};
  // Qt's start-up notes (a missing XDG_RUNTIME_DIR and the like) are not
  // the run's business: silenced while the application is made.
  const QtMessageHandler previous =
      qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
  // Lives until the process ends, like the application of a program's main.
  static QGuiApplication* app = new QGuiApplication(argc, argv);
  (void)app;
  // The pictures need no plug-in beyond the platform, now loaded: PNG is
  // Qt Gui's own, and without library paths saving does not open every
  // image-format plug-in to read its metadata.
  QCoreApplication::setLibraryPaths({});
  qInstallMessageHandler(previous);
}

}  // namespace

void QuietQtNotes() {
  const QtMessageHandler previous = qInstallMessageHandler(FilterNotes);
  if (previous != FilterNotes) PassOn = previous;
}

const char* UnseenPlatform() {
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  const bool unseen = platform && (std::strcmp(platform, "offscreen") == 0 ||
                                   std::strcmp(platform, "minimal") == 0);
  return unseen ? platform : nullptr;
}

void EnsureGuiApplication() {
  // Once, whichever thread comes first (the pictures' loader while a run
  // ticks, or the first picture); the others wait until it is made whole:
  // the application is there (QCoreApplication::instance) before its
  // platform and fonts are.
  static std::once_flag once;
  std::call_once(once, StartGuiApplication);
}

void ReadFontConfiguration() {
  // Qt's font database takes the configuration made current here; a failure
  // leaves it to Qt, which reads it again and says what is wrong.
  (void)FcInit();
}
