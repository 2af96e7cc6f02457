// The one Qt application that the host and every plug-in window share, and the
// order of shutting it down: windows first, then the application.
//
// A host with windows creates a CApplication before loading plug-ins and runs
// its event loop (Exec); plug-in windows then live in that loop, on the same
// thread as Step. In a process without an application the layer never makes
// one or opens a display: windows are not created, a message box goes to
// standard error, a file dialog is cancelled and the beep is silent. A caller
// that wants windows without a host (tests) makes one with EnsureApplication.
#pragma once

#include "WinkitTypes.h"

class QApplication;

namespace winkit {

// Whether windows must be drawn offscreen: there is no display (DISPLAY and
// WAYLAND_DISPLAY unset or empty) and no Qt platform was chosen
// (QT_QPA_PLATFORM unset or empty).
WINKIT_API bool NeedsOffscreen();
// Chooses Qt's offscreen platform for this process and its children
// (QT_QPA_PLATFORM=offscreen) when NeedsOffscreen(); call before any Qt
// application is created.
WINKIT_API void UseOffscreenWithoutDisplay();

// The widget application: the existing one, or a new one when none exists
// (on the offscreen platform when NeedsOffscreen(); at process exit every
// window is closed, the application itself stays). Null when a non-widget
// application exists. Numbers are formatted and read with the C locale's
// decimal point whatever the environment says.
WINKIT_API QApplication* EnsureApplication();
// The widget application that exists, or null; never makes one.
WINKIT_API QApplication* ExistingApplication();
// Closes every open window (OnForcedClose) and deletes the windows whose
// deletion was deferred. Call before destroying the application.
WINKIT_API void DestroyAllWindows();
// Deletes the windows destroyed during an event or handler, whose deletion
// waits for the event loop (tests without a loop call this).
WINKIT_API void FlushDestroyedWindows();
// Number of dialog windows that exist (created and not destroyed).
WINKIT_API int OpenWindowCount();

}  // namespace winkit

// A host's application: creates the QApplication, runs its loop, and on
// destruction closes every window before the application goes.
class WINKIT_API CApplication {
 public:
  CApplication(int& argc, char** argv);
  ~CApplication();
  CApplication(const CApplication&) = delete;
  CApplication& operator=(const CApplication&) = delete;

  QApplication* GetQApplication() const { return App; }
  int Exec();

 private:
  QApplication* App;
  bool Owned;
};
