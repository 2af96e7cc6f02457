/*
 * Builds the toolbar's speed slider with its label, and turns a window away with a message when
 * UnseenPlatform names a platform.
 */
#include "WindowParts.h"

#include <QLabel>
#include <QSlider>
#include <QToolBar>

#include "GuiApplication.h"

CSpeedControl AddSpeedControl(QToolBar* bar, int steps, std::function<void(int)> changed) {
  CSpeedControl c;
  c.Slider = new QSlider(Qt::Horizontal, bar);
  // Eight steps give 0 to 7. The range is set before the signal is connected, so `changed` cannot
  // run before the caller has the slider.
  c.Slider->setRange(0, steps - 1);
  c.Slider->setFixedWidth(160);
  c.Slider->setFocusPolicy(Qt::NoFocus);
  QObject::connect(c.Slider, &QSlider::valueChanged, bar, std::move(changed));
  bar->addWidget(c.Slider);
  c.Label = new QLabel(bar);
  c.Label->setMinimumWidth(70);
  bar->addWidget(c.Label);
  return c;
}

bool UnseenWindow(const char* command, const char* instead, std::FILE* err) {
  const char* platform = UnseenPlatform();
  if (platform == nullptr) return false;
  std::fprintf(err,
               "trivane-sim %s: no display to show the window on (QT_QPA_PLATFORM is %s); "
               "use %s\n",
               command, platform, instead);
  return true;
}
