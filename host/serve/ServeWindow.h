// The served robot live in a window: the host's arena view of the world and
// a status line with the client, the wheel speeds and the line's figures.
#pragma once

#include <cstdio>
#include <functional>

#include "ServeOptions.h"

class CServeRun;

// Whether --gui can show its window here: without a display only a session
// with --seconds (which ends by itself) runs. Says why not on err.
bool CanShowServeWindow(const CServeOptions& options, std::FILE* err);

// Shows the window and serves until stop() holds or the window is closed.
void ShowServeWindow(CServeRun& run, const std::function<bool()>& stop);
