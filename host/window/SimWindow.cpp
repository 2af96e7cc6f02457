/*
 * Runs a simulation inside a Qt window. Load prepares a CRun, moves into the run folder, creates
 * the robots and hands the simulation to the view. Two timers then share the one thread: TickTimer
 * advances the run through OnTickTimer and TickSome, while FrameTimer redraws and refreshes the
 * texts through OnFrame. CRun reports back through AfterTick, which feeds the trails and the rate
 * counter. The view is given a bare pointer to the simulation, so ReleaseAll detaches it before
 * the run goes, and DropEmptyRunFolder does nothing until that has happened.
 */
#include "SimWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QSlider>
#include <QStatusBar>
#include <QToolBar>
#include <QVBoxLayout>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "Application.h"
#include "ArenaView.h"
#include "FitnessStrip.h"
#include "RobotPanel.h"
#include "WindowParts.h"

namespace {

// Multiples of real time; the last step has no limit.
constexpr double kSpeeds[] = {1, 2, 5, 10, 30, 100, 1000, 0};
// The slider's values index kSpeeds, so they run from 0 to 7; the 0 stored at index 7 is a marker
// tested with == 0, not a factor to multiply by.
constexpr int kSpeedCount = sizeof kSpeeds / sizeof kSpeeds[0];
// A batch of ticks at full speed runs this long before the loop gets events.
constexpr qint64 kBatchNanoseconds = 8000000;

// A new folder runs/<date>-<time>-gui (the current directory when none can
// be made); madeRuns tells whether runs/ was made too.
std::string MakeGuiRunFolder(bool& madeRuns) {
  std::error_code ec;
  // Asked before MakeRunFolder, which may itself create runs/.
  madeRuns = !std::filesystem::exists("runs", ec);
  std::string dir, error;
  if (MakeRunFolder("", "gui", dir, error)) return dir;
  madeRuns = false;
  return std::filesystem::current_path(ec).string();
}

// A path given relative to `base` as an absolute one: the window works in
// its run folder, and reset and reloading must still find the files.
std::string AbsoluteFrom(const std::string& base, const std::string& path) {
  // Empty and absolute paths pass unchanged. With base /work, "worlds/../a.json" becomes
  // /work/a.json; the normalising works on the text alone and needs no file to exist.
  if (path.empty() || path[0] == '/' || base.empty()) return path;
  return (std::filesystem::path(base) / path).lexically_normal().string();
}

}  // namespace

CSimWindow::CSimWindow(const CGuiOptions& o)
    : Started(Directory.Original()),
      WorldFile(o.WorldFile),
      Plugin(o.Plugin),
      TickMs(o.TickMs),
      Interactive(o.Screenshot.empty()) {
  // The widgets must exist before FrameTimer starts, since OnFrame uses View, Panel and Status
  // unchecked.
  BuildUi();
  TickTimer.setTimerType(Qt::PreciseTimer);
  QObject::connect(&TickTimer, &QTimer::timeout, this, [this] { OnTickTimer(); });
  QObject::connect(&FrameTimer, &QTimer::timeout, this, [this] { OnFrame(); });
  FrameTimer.start(33);
  RateClock.start();
}

CSimWindow::~CSimWindow() {
  // After closeEvent this is a harmless repeat; for a window destroyed without being closed it is
  // the only release. The child widgets still exist here, because QWidget deletes them after this
  // body.
  ReleaseAll();
  DropEmptyRunFolder();
}

int CSimWindow::SpeedSteps() { return kSpeedCount; }

void CSimWindow::BuildUi() {
  setWindowTitle("trivane-sim");
  resize(1100, 900);
  auto* central = new QWidget(this);
  auto* layout = new QVBoxLayout(central);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  Identity = new QLabel(central);
  Identity->setObjectName("identity");
  Identity->setContentsMargins(8, 4, 8, 4);
  Identity->setTextInteractionFlags(Qt::TextSelectableByMouse);
  layout->addWidget(Identity);
  View = new CArenaView(central);
  Panel = new CRobotPanel(central);
  auto* middle = new QHBoxLayout();
  middle->addWidget(View, 1);
  middle->addWidget(Panel);
  layout->addLayout(middle, 1);
  Strip = new CFitnessStrip(central);
  layout->addWidget(Strip);
  View->OnSelect([this](int) { ShowSelected(); });
  setCentralWidget(central);
  Status = new QLabel(this);
  Status->setObjectName("status");
  Status->setContentsMargins(6, 0, 6, 0);
  statusBar()->setStyleSheet("QStatusBar::item { border: none; }");
  statusBar()->addPermanentWidget(Status, 1);

  QMenu* file = menuBar()->addMenu("&File");
  file->addAction("&Open World...", this, [this] { OpenWorld(); });
  file->addAction("&Load Plug-in...", this, [this] { LoadPlugin(); });
  file->addSeparator();
  file->addAction("&Quit", this, [this] { close(); });

  QToolBar* bar = addToolBar("Simulation");
  bar->setMovable(false);
  PlayButton = new QPushButton("Play", bar);
  PlayButton->setObjectName("play");
  QObject::connect(PlayButton, &QPushButton::clicked, this, [this] { SetPlaying(!Playing()); });
  bar->addWidget(PlayButton);
  auto* step = new QPushButton("Step", bar);
  QObject::connect(step, &QPushButton::clicked, this, [this] { RunTicks(1); });
  bar->addWidget(step);
  auto* reset = new QPushButton("Reset", bar);
  QObject::connect(reset, &QPushButton::clicked, this, [this] { Reset(); });
  bar->addWidget(reset);
  bar->addSeparator();
  const CSpeedControl speed = AddSpeedControl(bar, kSpeedCount, [this](int v) { SetSpeed(v); });
  Speed = speed.Slider;
  SpeedLabel = speed.Label;
  bar->addSeparator();
  bar->addWidget(MakeTrailControl(View, bar));
  auto* follow = new QCheckBox("Follow", bar);
  follow->setObjectName("follow");
  follow->setToolTip("Keep the selected robot in the middle of the view");
  follow->setFocusPolicy(Qt::NoFocus);
  QObject::connect(follow, &QCheckBox::toggled, this, [this](bool on) { View->SetFollow(on); });
  bar->addWidget(follow);
  bar->addSeparator();
  auto* panel = new QPushButton("Show Panel", bar);
  panel->setObjectName("showPanel");
  QObject::connect(panel, &QPushButton::clicked, this, [this] { ShowPanels(); });
  bar->addWidget(panel);
  // Without keyboard focus the buttons leave Space and Right to keyPressEvent; a focused button
  // would take Space as a click on itself.
  for (QPushButton* b : {PlayButton, step, reset, panel}) b->setFocusPolicy(Qt::NoFocus);
  // Writes the first speed label, so it has to follow the assignments of Speed, SpeedLabel and
  // PlayButton.
  SetSpeed(0);
  Status->setText("no simulation");
}

bool CSimWindow::Load(const std::string& worldFile, const std::string& plugin, std::string& error) {
  auto run = std::make_unique<CRun>();
  bool loaded = false;
  {
    // Relative paths mean relative to where the window was started.
    CWorkingDirectory whileLoading;
    // The change lasts for this block only, so the old plug-in objects are released further down
    // with the run folder current again.
    if (!Started.empty()) whileLoading.Enter(Started);
    loaded = run->Prepare(worldFile, plugin, error);
  }
  // Nothing of the window has been touched up to here: a world or plug-in that can't be prepared
  // leaves the running simulation playing.
  if (!loaded) return false;
  const bool wasPlaying = Playing();
  SetPlaying(false);
  ReleaseAll();
  // Made once and kept by later loads, so a reset writes into the same folder as the run before
  // it.
  if (RunDir.empty()) RunDir = MakeGuiRunFolder(MadeRuns);
  // The learning plug-ins write their logs into the current directory.
  if (!Directory.Enter(RunDir)) {
    error = RunDir + ": cannot enter the run folder";
    return false;
  }
  const std::string logDir = RobotFolders(run->Session(), RunDir).front();
  // Taken before CreateRobots, since the folder may hold logs of an earlier load;
  // NewGenerationRows gets this baseline to tell the new rows from those.
  const CLogBaseline logBefore = GenerationLogBaseline(logDir);
  std::vector<CRobotConfig> configs;
  if (!run->CreateRobots(TickMs, &Experiment, &configs, RunDir, error)) return false;
  const CSimulation& sim = run->Simulation();
  Fault.clear();
  std::vector<std::string> notes;
  for (std::size_t i = 0; i < configs.size(); ++i) {
    const char* name = sim.Robot(i).Plugin->GetName();
    std::string note;
    if (!ReviewIgnored(Experiment, i, name ? name : "", IgnoredByRobot(configs), note, error))
      return false;
    if (!note.empty()) notes.push_back(note);
  }
  Notes = notes;
  // Moving the pointer does not move the CRun it owns, so `sim` stays valid below.
  Run = std::move(run);
  Run->Observe(*this);
  Run->SetExitReport(this);
  WorldFile = worldFile.empty() ? worldFile : AbsoluteFrom(Started, worldFile);
  // A short name is kept as it is, because made absolute it would no longer be recognised as one
  // at the next Reset.
  Plugin = plugin.empty() || !PluginFileForShortName(plugin).empty()
               ? plugin
               : AbsoluteFrom(Started, plugin);
  View->SetSimulation(&sim);
  LogDir = logDir;
  LogBefore = logBefore;
  Strip->SetRows({});
  ShowSelected();
  // Robots with the same identity line share one entry: three robots with one plug-in show it
  // once.
  QStringList names;
  for (std::size_t i = 0; i < sim.RobotCount(); ++i) {
    TrivaneInterface* p = sim.Robot(i).Plugin;
    const QString line = QString::fromLocal8Bit(IdentityLine(p).c_str());
    if (!names.contains(line)) names << line;
  }
  Identity->setText(names.join("; "));
  setWindowTitle(QString("trivane-sim: %1").arg(QString::fromStdString(Run->Session().WorldLabel)));
  UpdateStatus();
  if (wasPlaying) SetPlaying(true);
  return true;
}

void CSimWindow::ReleaseAll() {
  // The view goes first, as it would otherwise keep a pointer to a simulation that Run.reset()
  // destroys.
  if (View) View->SetSimulation(nullptr);
  Run.reset();
}

void CSimWindow::Exited(const CRunStatus& status) {
  std::fprintf(stderr, "trivane-sim: %s; the simulation did not finish\n", status.Message.c_str());
  std::fflush(stderr);
}

// Called from within Run->Tick, so trails get a point for each tick even when hundreds pass
// between two frames. UpdateStatus reads RateTicks and sets it back to 0.
bool CSimWindow::AfterTick(const CSimulation&, CRunStatus&) {
  View->RecordTrails();
  ++RateTicks;
  return true;
}

void CSimWindow::RunTicks(long long count) {
  if (TickSome(count)) ShowFault();
}

// False also covers the cases where nothing ran: no run, no robots, a count of 0 or less, or a run
// already stopped by a fault. Only a new Load, with its new CRun, gets past a stopped one.
bool CSimWindow::TickSome(long long count) {
  if (!Run || Run->Simulation().RobotCount() == 0 || Run->Stopped() || count <= 0) return false;
  if (Run->Tick(static_cast<std::uint64_t>(count))) return false;
  // That robot has no plug-in now: the simulation stops until reset.
  Fault = Run->Status().Message;
  // Comes before the caller's ShowFault, whose message box runs an event loop of its own in which
  // TickTimer would go on firing.
  SetPlaying(false);
  return true;
}

void CSimWindow::ShowFault() {
  if (Interactive) QMessageBox::warning(this, "trivane-sim", QString::fromStdString(Fault));
}

void CSimWindow::DropEmptyRunFolder() {
  namespace fs = std::filesystem;
  std::error_code ec;
  // While a run exists its plug-ins may still write here, so the folder is left alone.
  if (RunDir.empty() || Run) return;
  // Robots' folders their plug-ins wrote nothing into first.
  for (const auto& entry : fs::directory_iterator(RunDir, ec))
    if (entry.path().filename().string().rfind("robot-", 0) == 0 && fs::is_empty(entry.path(), ec))
      fs::remove(entry.path(), ec);
  if (!fs::is_empty(RunDir, ec) || ec) return;
  // Leaves the folder before removing it, as it is normally the current directory.
  if (!Started.empty()) Directory.Enter(Started);
  const fs::path parent = fs::path(RunDir).parent_path();
  fs::remove(RunDir, ec);
  if (MadeRuns && fs::is_empty(parent, ec)) fs::remove(parent, ec);
  RunDir.clear();
}

// Starting anew sets both the clock and the tick count to zero, so time spent paused is not caught
// up. Without a run the request ends in stop(), and the button, which follows the timer, stays at
// "Play".
void CSimWindow::SetPlaying(bool playing) {
  if (playing && Run) {
    TicksDue = 0.0;
    PlayClock.start();
    TickTimer.start(kSpeeds[Speed->value()] == 0 ? 0 : 4);
  } else {
    TickTimer.stop();
  }
  PlayButton->setText(Playing() ? "Pause" : "Play");
}

void CSimWindow::SetSpeed(int step) {
  step = std::clamp(step, 0, kSpeedCount - 1);
  // The slider's change calls back into SetSpeed with the same step; that inner call finds the
  // value equal and goes no deeper.
  if (Speed->value() != step) Speed->setValue(step);
  const double s = kSpeeds[step];
  SpeedLabel->setText(s == 0 ? "full speed" : QString("%1x real time").arg(s));
  // Restarts the clock, because OnTickTimer multiplies the whole elapsed time by the current
  // speed: going from 1x to 10x after 20 s would otherwise make 180 s of ticks due at once. It
  // also picks the timer interval for the new speed.
  if (Playing()) SetPlaying(true);
}

void CSimWindow::OnTickTimer() {
  if (!Run) return;
  const double speed = kSpeeds[Speed->value()];
  if (speed == 0) {
    // As fast as possible, in batches short enough to keep the window live.
    bool failed = false;
    {
      // Lives in its own block so that it is gone before ShowFault opens a message box.
      const CRun::CTicking ticking(*Run);
      QElapsedTimer batch;
      // The clock is read between lots of 64 ticks, so a batch can overrun by one lot: at 3 ms a
      // lot it ends after the third, at 9 ms.
      batch.start();
      while (batch.nsecsElapsed() < kBatchNanoseconds && !failed) failed = TickSome(64);
    }
    if (failed) ShowFault();
    return;
  }
  const double due = PlayClock.nsecsElapsed() * 1e-6 * speed / TickMs;
  // TicksDue counts the ticks already accounted for. With 7.9 due and 5 counted, 2 run now and the
  // 0.9 is left for a later call.
  long long n = static_cast<long long>(due - TicksDue);
  if (n <= 0) return;
  // Never fall further behind than a second's worth of ticks.
  const long long cap = static_cast<long long>(std::ceil(1000.0 * speed / TickMs));
  // Drops the backlog beyond the cap. At 5x and 10 ms ticks the cap is 500: with 800 waiting, 500
  // run, TicksDue ends equal to due, and 300 are never made up.
  if (n > cap) {
    TicksDue = due - cap;
    n = cap;
  }
  RunTicks(n);
  TicksDue += static_cast<double>(n);
}

void CSimWindow::OnFrame() {
  View->update();
  UpdateStatus();
  ShowSelected();
  // Robot 0's generation log, read again a few times a second while it grows.
  if (Run && !LogDir.empty() && (!LogClock.isValid() || LogClock.elapsed() >= 400)) {
    LogClock.start();
    ShowGenerations();
  }
}

void CSimWindow::ShowSelected() {
  const int robot = View->Selected();
  // Checked on each call, since a selection may not fit a newly loaded world with fewer robots;
  // the sign is tested before the cast to an unsigned index.
  const bool valid =
      Run && robot >= 0 && static_cast<std::size_t>(robot) < Simulation()->RobotCount();
  const std::string identity =
      valid ? IdentityLine(Simulation()->Robot(static_cast<std::size_t>(robot)).Plugin) : "";
  Panel->ShowRobot(Simulation(), robot, identity);
}

void CSimWindow::ShowGenerations() {
  std::vector<CGenerationRow> rows = NewGenerationRows(LogDir, LogBefore);
  // Compares only the number of rows, so the plot is left alone until a row is added.
  if (rows.size() != Strip->Rows().size()) Strip->SetRows(std::move(rows));
}

void CSimWindow::UpdateStatus() {
  const qint64 ms = RateClock.elapsed();
  double rate = Rate;
  // The rate is averaged over windows of at least half a second: 50 ticks in 500 ms give 100
  // ticks/s, shown until the next window ends.
  if (ms >= 500) {
    Rate = rate = RateTicks * 1000.0 / ms;
    RateTicks = 0;
    RateClock.restart();
    RateMeasured = true;
  } else if (!RateMeasured && ms > 0) {
    // Before the first half second: the rate so far, not a 0 that looks stuck.
    rate = RateTicks * 1000.0 / ms;
  }
  if (!Run) return;
  Status->setText(QString("tick %1   time %2 s   %3 ticks/s")
                      .arg(static_cast<qulonglong>(Simulation()->Ticks()))
                      .arg(Simulation()->SimulatedSeconds(), 0, 'f', 2)
                      .arg(rate, 0, 'f', 0));
}

void CSimWindow::ShowPanels() {
  if (!Run) return;
  std::vector<TrivaneInterface*> shown;
  for (std::size_t i = 0; i < Simulation()->RobotCount(); ++i) {
    TrivaneInterface* p = Simulation()->Robot(i).Plugin;
    // A plug-in object shared by several robots is asked once; a robot whose plug-in failed has
    // none.
    if (!p || std::find(shown.begin(), shown.end(), p) != shown.end()) continue;
    shown.push_back(p);
    p->ShowPanel();
  }
}

void CSimWindow::Reset() {
  std::string error;
  // The stored paths are already absolute, so Load stores them again unchanged.
  if (!Load(WorldFile, Plugin, error))
    QMessageBox::warning(this, "trivane-sim", QString::fromStdString(error));
}

void CSimWindow::OpenWorld() {
  const QString file = QFileDialog::getOpenFileName(this, "Open World", QString(),
                                                    "World files (*.json);;All files (*)");
  if (file.isEmpty()) return;
  std::string error;
  if (!Load(file.toStdString(), Plugin, error))
    QMessageBox::warning(this, "trivane-sim", QString::fromStdString(error));
}

void CSimWindow::LoadPlugin() {
  const QString file = QFileDialog::getOpenFileName(this, "Load Plug-in", QString(),
                                                    "Plug-ins (*.so);;All files (*)");
  if (file.isEmpty()) return;
  std::string error;
  if (!Load(WorldFile, file.toStdString(), error))
    QMessageBox::warning(this, "trivane-sim", QString::fromStdString(error));
}

QImage CSimWindow::Snapshot() {
  // Refreshes the texts and the panel first, which could otherwise be a frame interval old.
  OnFrame();
  return grab().toImage();
}

void CSimWindow::closeEvent(QCloseEvent* event) {
  // Timers stop before the release, and the release comes before the folder check, which returns
  // early while Run is set.
  SetPlaying(false);
  FrameTimer.stop();
  ReleaseAll();
  DropEmptyRunFolder();
  // Windows a plug-in keeps after Release (the survival monitor) go too.
  winkit::DestroyAllWindows();
  event->accept();
  QCoreApplication::quit();
}

void CSimWindow::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Space) {
    SetPlaying(!Playing());
  } else if (event->key() == Qt::Key_Right) {
    RunTicks(1);
    View->update();
  } else {
    QMainWindow::keyPressEvent(event);
  }
}
