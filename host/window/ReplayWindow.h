// A recorded run played back in a window: the arena drawn as in the live
// window (robots, rays from the recorded distances, fading trails), play and
// pause (Space), a speed, a seek slider over the trace's ticks, and steps
// forward and back (Right, Left) through the ticks the trace holds.
#pragma once

#include <QElapsedTimer>
#include <QMainWindow>
#include <QTimer>

#include "RecordedRun.h"

class CArenaView;
class QLabel;
class QPushButton;
class QSlider;

class CReplayWindow : public QMainWindow {
 public:
  explicit CReplayWindow(CRecordedRun run);

  // Shows frame `frame` (clamped to the trace), its robots and trails.
  void ShowFrame(std::size_t frame);
  void StepFrames(long long count);
  void SetPlaying(bool playing);
  bool Playing() const { return Timer.isActive(); }
  // Speed step: 0 is real time; see SpeedSteps.
  void SetSpeed(int step);
  static int SpeedSteps();

  std::size_t Frame() const { return Current; }
  const CRecordedRun& Run() const { return Data; }
  CArenaView* View() const { return Arena; }
  // Draws the window now and returns the picture.
  QImage Snapshot();

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void BuildUi();
  void OnTimer();
  void ShowTrails();
  void UpdateStatus();

  CRecordedRun Data;
  std::size_t Current = 0;
  CArenaView* Arena = nullptr;
  QPushButton* PlayButton = nullptr;
  QSlider* Seek = nullptr;
  QSlider* Speed = nullptr;
  QLabel* SpeedLabel = nullptr;
  QLabel* Status = nullptr;
  QTimer Timer;
  QElapsedTimer Clock;
  double TicksDue = 0.0;
};
