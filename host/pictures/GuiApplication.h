// The Qt application the pictures need for fonts and painting. Made for the
// pictures alone, it runs on the offscreen platform and never opens a display.
#pragma once

// Makes sure a Q(Gui)Application exists; creates an offscreen QGuiApplication
// if not. Safe on any thread: one makes it, the others wait.
void EnsureGuiApplication();

// The platform's name when windows would be drawn where nobody sees them
// (QT_QPA_PLATFORM offscreen or minimal), else null. After
// winkit::UseOffscreenWithoutDisplay.
const char* UnseenPlatform();

// Drops Qt's notes that say nothing about the run (a missing XDG_RUNTIME_DIR,
// size hints the offscreen platform ignores); other messages pass on.
void QuietQtNotes();

// Reads the font configuration (the system's font files and their caches),
// which the first text drawn would otherwise wait for. Safe on any thread:
// the module's loading thread does it while a run ticks.
void ReadFontConfiguration();
