/*
 * Shows the served robot in a Qt window and drives the session from the event loop. One timer
 * pumps the serve loop and closes the window once the stop condition holds; a slower one redraws
 * the view and the status line. In between, the window observes the run, so that the trails get
 * each tick.
 */
#include "ServeWindow.h"

#include <QApplication>
#include <QLabel>
#include <QStatusBar>
#include <string>

#include "Application.h"
#include "ArenaView.h"
#include "GuiApplication.h"
#include "ServeRun.h"

CServeWindow::CServeWindow(CServeRun& run, std::function<bool()> stop)
    : Run(run), Stop(std::move(stop)) {
  setWindowTitle(QString::fromStdString("trivane-sim serve: " + run.LinkPath()));
  resize(900, 820);
  View = new CArenaView(this);
  View->SetSimulation(&run.Sim());
  setCentralWidget(View);
  Status = new QLabel(this);
  Status->setObjectName("status");
  statusBar()->addPermanentWidget(Status, 1);
  Run.Run().Observe(*this);
  // Pumped often enough for the line's pacing, without waiting in the event loop.
  PumpTimer.setTimerType(Qt::PreciseTimer);
  QObject::connect(&PumpTimer, &QTimer::timeout, this, [this] {
    Run.Pump(std::chrono::nanoseconds(0));
    if (Stop && Stop()) close();
  });
  QObject::connect(&FrameTimer, &QTimer::timeout, this, [this] { Refresh(); });
  Refresh();
}

// The run outlives the window, so it must drop its observer before the window is gone.
CServeWindow::~CServeWindow() { Run.Run().Forget(*this); }

// Trails are taken per tick because many ticks can pass between two frames: at 20 times real time
// and 10 ms a tick, 33 ms hold about 66.
bool CServeWindow::AfterTick(const CSimulation&, CRunStatus&) {
  View->RecordTrails();
  return true;
}

void CServeWindow::Start() {
  PumpTimer.start(1);
  FrameTimer.start(33);
}

void CServeWindow::Refresh() {
  Status->setText(StatusText());
  View->update();
}

QString CServeWindow::StatusText() const {
  const CRegisterBlock& r = Run.Registers();
  const CServeCounts& c = Run.Serve().Counts();
  return QString("%1 | speeds %2, %3 | counters %4, %5 | lines %6, errors %7 | %8 s")
      .arg(Run.Serve().ClientConnected() ? "client on the line" : "waiting for a client")
      .arg(r.Speed[0])
      .arg(r.Speed[1])
      .arg(r.PositionCounter[0])
      .arg(r.PositionCounter[1])
      .arg(c.Lines.load())
      .arg(c.Errors.load())
      .arg(Run.Sim().SimulatedSeconds(), 0, 'f', 1);
}

// An unseen window cannot be closed by hand, so the session then needs a time limit.
bool CanShowServeWindow(const CServeOptions& options, std::FILE* err) {
  winkit::UseOffscreenWithoutDisplay();
  const char* platform = UnseenPlatform();
  if (platform != nullptr && options.Seconds <= 0.0) {
    std::fprintf(err,
                 "trivane-sim serve: no display to show the window on (QT_QPA_PLATFORM is %s); "
                 "give --seconds, or serve without --gui\n",
                 platform);
    return false;
  }
  return true;
}

// QApplication refers to argc and argv for as long as it lives, hence the statics.
void ShowServeWindow(CServeRun& run, const std::function<bool()>& stop) {
  static int argc = 1;
  static char name[] = "trivane-sim";
  static char* argv[] = {name, nullptr};
  CApplication app(argc, argv);
  {
    // The inner block destroys the window before the application, as Qt requires of widgets.
    CServeWindow window(run, stop);
    window.show();
    window.Start();
    QObject::connect(qApp, &QApplication::lastWindowClosed, qApp, &QApplication::quit);
    app.Exec();
  }
}
