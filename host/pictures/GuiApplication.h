// The Qt application the pictures need for fonts and painting. Without a
// display (no DISPLAY, no WAYLAND_DISPLAY) it runs on the offscreen platform.
#pragma once

// Makes sure a Q(Gui)Application exists; creates a QGuiApplication if not.
void EnsureGuiApplication();

// Chooses the offscreen platform when there is no display; call before the
// application is created.
void SelectPlatformForDisplay();

// Drops Qt's notes that say nothing about the run (a missing XDG_RUNTIME_DIR,
// size hints the offscreen platform ignores); other messages pass on.
void QuietQtNotes();
