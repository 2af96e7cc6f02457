// The served robot live in a window: the host's arena view of the world and
// a status line with the client, the wheel speeds, the position counters and
// the line's figures. The window pumps the serve loop from its own timer.
#pragma once

#include <QMainWindow>
#include <QTimer>
#include <cstdio>
#include <functional>

#include "RunObserver.h"
#include "ServeOptions.h"

class CArenaView;
class CServeRun;
class QLabel;

class CServeWindow : public QMainWindow, private CRunObserver {
 public:
  // Closes itself once stop() holds.
  CServeWindow(CServeRun& run, std::function<bool()> stop);
  ~CServeWindow() override;

  // Starts pumping the loop and drawing.
  void Start();
  // Redraws the view and the status line now.
  void Refresh();
  QString StatusText() const;

 private:
  // The view's trails after each tick.
  bool AfterTick(const CSimulation& sim, CRunStatus& status) override;

  CServeRun& Run;
  std::function<bool()> Stop;
  CArenaView* View = nullptr;
  QLabel* Status = nullptr;
  QTimer PumpTimer;
  QTimer FrameTimer;
};

// Whether --gui can show its window here: without a display only a session
// with --seconds (which ends by itself) runs. Says why not on err.
bool CanShowServeWindow(const CServeOptions& options, std::FILE* err);

// Shows the window and serves until stop() holds or the window is closed.
void ShowServeWindow(CServeRun& run, const std::function<bool()>& stop);
