/*
 * Plays a recorded trace back in a window. Buttons, keys, slider and timer all change the position
 * through ShowFrame, which sets Current, hands that frame's robots to the arena, rebuilds the
 * trails and brings slider and status into line. While playing, OnTimer turns elapsed time into
 * recorded ticks and moves on once they reach a later frame. Whether it plays is not stored apart:
 * it is whether the timer runs.
 */
#include "ReplayWindow.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QStatusBar>
#include <QToolBar>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "ArenaView.h"
#include "WindowParts.h"

namespace {

// Multiples of real time.
constexpr double kSpeeds[] = {1, 2, 5, 10, 30, 100, 1000};
// The speed slider's steps and the clamp in SetSpeed follow this count, so a new speed needs only
// an entry in the array.
constexpr int kSpeedCount = sizeof kSpeeds / sizeof kSpeeds[0];

// A recorded robot as the view draws it: rays from the recorded distances,
// each that saw something drawn as a hit (the trace does not say of what).
CRobotDrawing Drawing(const CRecordedRobot& r) {
  CRobotDrawing d;
  d.Center = r.Center;
  d.Heading = r.Heading;
  d.Distance = r.Distance;
  for (int s = 0; s < kSensorCount; ++s)
    d.Seen[s] = r.Distance[s] == kNoObstacle ? EObstacleKind::None : EObstacleKind::Wall;
  return d;
}

// Whether a robot's row begins a new run: a return to the start recorded at
// that tick, or, in a thinned trace that left the return's row out, a jump
// longer than half a unit that lands nearer the start than where it left.
bool NewRun(const CRecordedTrace& t, std::size_t frame, std::size_t robot, CVec2 start) {
  const CRecordedRobot& r = t.At(frame, robot);
  if (r.Events & kEventReturn) return true;
  if (frame == 0) return false;
  const CVec2 jump = r.Center - t.At(frame - 1, robot).Center, home = r.Center - start;
  // Squares are compared, 0.25 being half a unit. With the start at 0, a move from x 3 to 0.2 has
  // jump 7.84 and home 0.04 and begins a new run; one from 3 to 4 has 1 and 16 and does not.
  return Dot(jump, jump) > 0.25 && Dot(home, home) < Dot(jump, jump);
}

}  // namespace

CReplayWindow::CReplayWindow(CRecordedRun run) : Data(std::move(run)) {
  // The arena gets a pointer to Data.World here, so Data must be in place first and stay there.
  // ShowFrame needs the widgets and comes last.
  BuildUi();
  Timer.setTimerType(Qt::PreciseTimer);
  QObject::connect(&Timer, &QTimer::timeout, this, [this] { OnTimer(); });
  ShowFrame(0);
}

int CReplayWindow::SpeedSteps() { return kSpeedCount; }

void CReplayWindow::BuildUi() {
  setWindowTitle(QString("trivane-sim replay: %1").arg(QString::fromStdString(Data.Folder)));
  resize(1000, 860);
  auto* central = new QWidget(this);
  auto* layout = new QVBoxLayout(central);
  layout->setContentsMargins(0, 0, 0, 0);
  Arena = new CArenaView(central);
  Arena->SetWorld(&Data.World);
  layout->addWidget(Arena, 1);
  Seek = new QSlider(Qt::Horizontal, central);
  Seek->setObjectName("seek");
  // An empty trace gives the range 0 to 0; without the max, the unsigned count would wrap below
  // zero.
  Seek->setRange(0, static_cast<int>(std::max<std::size_t>(Data.Trace.Frames(), 1) - 1));
  // Without focus on the slider or the buttons, Space and the arrow keys reach the window's
  // keyPressEvent.
  Seek->setFocusPolicy(Qt::NoFocus);
  QObject::connect(Seek, &QSlider::valueChanged, this, [this](int v) {
    // ShowFrame moves the slider too; this test ends the round trip, as Current is already set by
    // then.
    if (static_cast<std::size_t>(v) != Current) ShowFrame(static_cast<std::size_t>(v));
  });
  layout->addWidget(Seek);
  setCentralWidget(central);
  Status = new QLabel(this);
  Status->setObjectName("status");
  statusBar()->addPermanentWidget(Status, 1);

  QToolBar* bar = addToolBar("Replay");
  bar->setMovable(false);
  auto* back = new QPushButton("Back", bar);
  QObject::connect(back, &QPushButton::clicked, this, [this] { StepFrames(-1); });
  PlayButton = new QPushButton("Play", bar);
  PlayButton->setObjectName("play");
  QObject::connect(PlayButton, &QPushButton::clicked, this, [this] { SetPlaying(!Playing()); });
  auto* forward = new QPushButton("Step", bar);
  QObject::connect(forward, &QPushButton::clicked, this, [this] { StepFrames(1); });
  for (QPushButton* b : {back, PlayButton, forward}) {
    b->setFocusPolicy(Qt::NoFocus);
    bar->addWidget(b);
  }
  bar->addSeparator();
  const CSpeedControl speed = AddSpeedControl(bar, kSpeedCount, [this](int v) { SetSpeed(v); });
  Speed = speed.Slider;
  SpeedLabel = speed.Label;
  bar->addSeparator();
  // A longer fade needs points the view may have dropped, so the trails are built again from the
  // trace.
  bar->addWidget(MakeTrailControl(Arena, bar, [this] { ShowTrails(); }));
  SetSpeed(0);
}

void CReplayWindow::ShowFrame(std::size_t frame) {
  const CRecordedTrace& t = Data.Trace;
  if (t.Frames() == 0) {
    UpdateStatus();
    return;
  }
  // Set before the calls below: ShowTrails and the slider's handler both read it.
  Current = std::min(frame, t.Frames() - 1);
  std::vector<CRobotDrawing> robots;
  for (std::size_t i = 0; i < t.Robots(); ++i) robots.push_back(Drawing(t.At(Current, i)));
  Arena->SetRobots(std::move(robots));
  ShowTrails();
  if (Seek->value() != static_cast<int>(Current)) Seek->setValue(static_cast<int>(Current));
  UpdateStatus();
}

void CReplayWindow::ShowTrails() {
  // The trail up to this frame: from the last return to the start, or from
  // as far back as it is still seen.
  const CRecordedTrace& t = Data.Trace;
  // Also puts the view's newest time back to zero. Otherwise, after a seek backwards, points would
  // be aged against the later frame.
  Arena->ClearTrails();
  if (t.Frames() == 0) return;
  // With 30 seconds of fading, a frame at 100 s begins its trails at 70 s. The walk back stops at
  // the first older frame, so it relies on times that rise with the frames.
  const double from = t.TimeAt(Current) - Arena->TrailSeconds();
  std::size_t first = Current;
  while (first > 0 && t.TimeAt(first - 1) >= from) --first;
  // Oldest first, since a new run clears what that robot's trail has gathered so far.
  for (std::size_t k = first; k <= Current; ++k)
    for (std::size_t i = 0; i < t.Robots(); ++i) {
      const CVec2 start = i < Data.World.Robots.size() ? Data.World.Robots[i].Position : CVec2{};
      Arena->AddTrailPoint(i, t.At(k, i).Center, t.TimeAt(k), NewRun(t, k, i, start));
    }
}

void CReplayWindow::StepFrames(long long count) {
  // Signed, so that a step back from frame 0 gives -1 and is held at 0; ShowFrame holds the upper
  // end.
  const long long next = static_cast<long long>(Current) + count;
  ShowFrame(static_cast<std::size_t>(std::max(0LL, next)));
}

void CReplayWindow::SetPlaying(bool playing) {
  if (playing == Playing()) return;
  if (playing) {
    if (Current + 1 >= Data.Trace.Frames()) ShowFrame(0);  // from the start again
    // Ticks left over from before a pause are dropped, and the clock starts afresh so the pause
    // itself does not count.
    TicksDue = 0.0;
    Clock.start();
    Timer.start(15);
  } else {
    Timer.stop();
  }
  PlayButton->setText(playing ? "Pause" : "Play");
}

void CReplayWindow::SetSpeed(int step) {
  step = std::clamp(step, 0, kSpeedCount - 1);
  // The test keeps a change that came from the slider from being written back to it.
  if (Speed->value() != step) Speed->setValue(step);
  SpeedLabel->setText(QString("%1x").arg(kSpeeds[step]));
}

void CReplayWindow::OnTimer() {
  // Recorded ticks due since the last step at the chosen multiple of real
  // time; a thinned trace moves on by its own steps.
  const double seconds = static_cast<double>(Clock.nsecsElapsed()) * 1e-9;
  Clock.restart();
  // At 5 ms a tick and 10x, 15 ms of real time add 30 ticks.
  TicksDue += seconds * 1000.0 / Data.TickMs * kSpeeds[Speed->value()];
  const CRecordedTrace& t = Data.Trace;
  if (t.Frames() == 0) return;
  const double target = static_cast<double>(t.TickAt(Current)) + TicksDue;
  const std::size_t next = t.FrameOf(static_cast<std::uint64_t>(target));
  if (next > Current) {
    // Ticks beyond the frame reached are carried over: with a target of 312 and a frame at tick
    // 300, 12 remain. Until a later frame is due, TicksDue just grows, so a thinned trace keeps
    // its pace.
    TicksDue = target - static_cast<double>(t.TickAt(next));
    ShowFrame(next);
  }
  if (Current + 1 >= t.Frames()) SetPlaying(false);
}

void CReplayWindow::UpdateStatus() {
  const CRecordedTrace& t = Data.Trace;
  if (t.Frames() == 0) {
    Status->setText("the trace holds no ticks");
    return;
  }
  QString text = QString("tick %1 of %2   %3 s   (trace every %4 tick%5)")
                     .arg(t.TickAt(Current))
                     .arg(t.TickAt(t.Frames() - 1))
                     .arg(t.TimeAt(Current), 0, 'f', 3)
                     .arg(Data.TraceEvery)
                     .arg(Data.TraceEvery == 1 ? "" : "s");
  // Only the first robot's identity is shown.
  if (!Data.Identities.empty() && !Data.Identities.front().empty())
    text += "   " + QString::fromStdString(Data.Identities.front());
  Status->setText(text);
}

void CReplayWindow::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Space:
      SetPlaying(!Playing());
      return;
    case Qt::Key_Right:
      StepFrames(1);
      return;
    case Qt::Key_Left:
      StepFrames(-1);
      return;
    default:
      QMainWindow::keyPressEvent(event);
  }
}

QImage CReplayWindow::Snapshot() {
  ensurePolished();
  // Shown first if need be, so that the layout has given the widgets their sizes before the grab.
  if (!isVisible()) show();
  return grab().toImage();
}
