// Parts the simulation window and the replay window share: the speed
// control in a toolbar, and the refusal to open a window nobody would see.
#pragma once

#include <cstdio>
#include <functional>

class QLabel;
class QSlider;
class QToolBar;

struct CSpeedControl {
  QSlider* Slider = nullptr;
  QLabel* Label = nullptr;  // says the speed chosen
};

// A slider of `steps` speeds and its label, added to `bar`; `changed` gets the step.
CSpeedControl AddSpeedControl(QToolBar* bar, int steps, std::function<void(int)> changed);

// True (after a message naming `command` and what to use instead) when
// there is no display and the window would run unseen for ever.
bool UnseenWindow(const char* command, const char* instead, std::FILE* err);
