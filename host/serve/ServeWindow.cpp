#include "ServeWindow.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QStatusBar>
#include <QTimer>
#include <cstdlib>
#include <string>

#include "Application.h"
#include "ArenaView.h"
#include "GuiApplication.h"
#include "ServeRun.h"

bool CanShowServeWindow(const CServeOptions& options, std::FILE* err) {
  SelectPlatformForDisplay();
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  const bool unseen =
      platform && (std::string(platform) == "offscreen" || std::string(platform) == "minimal");
  if (unseen && options.Seconds <= 0.0) {
    std::fprintf(err,
                 "trivane-sim serve: no display to show the window on (QT_QPA_PLATFORM is %s); "
                 "give --seconds, or serve without --gui\n",
                 platform);
    return false;
  }
  return true;
}

void ShowServeWindow(CServeRun& run, const std::function<bool()>& stop) {
  static int argc = 1;
  static char name[] = "trivane-sim";
  static char* argv[] = {name, nullptr};
  CApplication app(argc, argv);
  QMainWindow window;
  window.setWindowTitle(QString::fromStdString("trivane-sim serve: " + run.LinkPath()));
  window.resize(900, 820);
  auto* view = new CArenaView(&window);
  view->SetSimulation(&run.Sim());
  window.setCentralWidget(view);
  auto* status = new QLabel(&window);
  status->setObjectName("status");
  window.statusBar()->addPermanentWidget(status, 1);
  run.AfterTick = [view] { view->RecordTrails(); };

  // The loop is pumped often enough for the line's pacing, without waiting in
  // the event loop's thread.
  QTimer pump;
  pump.setTimerType(Qt::PreciseTimer);
  QObject::connect(&pump, &QTimer::timeout, &window, [&] {
    run.Pump(std::chrono::nanoseconds(0));
    if (stop()) window.close();
  });
  QTimer frame;
  QObject::connect(&frame, &QTimer::timeout, &window, [&] {
    const CRegisterBlock& r = run.Registers();
    const CServeCounts& c = run.Serve().Counts();
    status->setText(
        QString("%1 | speeds %2, %3 | counters %4, %5 | lines %6, errors %7 | %8 s")
            .arg(run.Serve().ClientConnected() ? "client on the line" : "waiting for a client")
            .arg(r.Speed[0])
            .arg(r.Speed[1])
            .arg(r.PositionCounter[0])
            .arg(r.PositionCounter[1])
            .arg(c.Lines.load())
            .arg(c.Errors.load())
            .arg(run.Sim().SimulatedSeconds(), 0, 'f', 1));
    view->update();
  });
  pump.start(1);
  frame.start(33);
  window.show();
  QObject::connect(qApp, &QApplication::lastWindowClosed, qApp, &QApplication::quit);
  app.Exec();
  run.AfterTick = nullptr;
}
