/*
 * Drives the simulator's window as a user would, with clicks, keys and a running event loop, and
 * checks the simulation, labels and panels behind it. Most tests build a window, load a plug-in
 * into it, then either run a fixed number of ticks directly or let the event loop play. The last
 * tests start the built program instead and judge its exit code, output and files. The tests share
 * one application object and one working folder, both of which belong to the whole process.
 * Simulation pointers and robot references hold only until the window is closed or reset.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <filesystem>
#include <fstream>

#include "Application.h"
#include "ArenaView.h"
#include "FitnessStrip.h"
#include "ProgramRunner.h"
#include "SimWindow.h"
#include "TestPaths.h"

namespace {

// Holds the application set-up and the helpers that stand in for a user and for Qt's main loop.
class WindowTest : public ::testing::Test {
 protected:
  // Runs once, before the first test: Qt needs its application object before any widget is made.
  // The working folder is set for the whole process, which is why the tests build their own paths
  // from the absolute build directory.
  static void SetUpTestSuite() {
    ASSERT_NE(winkit::EnsureApplication(), nullptr);
    std::filesystem::create_directories(std::string(TRIVANE_BUILD_DIR) + "/host-window-tests");
    std::filesystem::current_path(std::string(TRIVANE_BUILD_DIR) + "/host-window-tests");
  }

  // No event loop runs between the lines of a test, so timers, repaints and queued events get
  // their turn here. It takes the full time even when nothing is left to do.
  static void Spin(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 10);
  }

  // Spins until done() holds or limitMs have passed; whether it holds at the end.
  template <class F>
  static bool SpinUntil(F&& done, int limitMs) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < limitMs) QApplication::processEvents(QEventLoop::AllEvents, 10);
    // Asked once more after the loop, so a condition that came true in the last round counts even
    // if the limit has passed.
    return done();
  }

  // Hidden windows are skipped, so a null result means closed or hidden as well as never made.
  static QWidget* TopLevel(const QString& title) {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->windowTitle() == title && w->isVisible()) return w;
    return nullptr;
  }

  // The toolbar's "Show Panel" button, as the user presses it.
  static void ClickShowPanel(CSimWindow& window) {
    // Found by object name, with the caption checked apart. A failed ASSERT leaves this helper
    // alone; the calling test goes on to its own checks.
    auto* button = window.findChild<QPushButton*>("showPanel");
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), "Show Panel");
    button->click();
  }

  static CGuiOptions Options(const std::string& plugin) {
    CGuiOptions o;
    o.Plugin = plugin;
    return o;
  }
};

// The test plug-in comes first and is present in any build; the others depend on what was built.
// One test takes the last entry, so the order matters.
std::vector<std::string> Plugins() {
  std::vector<std::string> out = {TestPlugin("wander")};
#ifdef HAVE_DLL_Umbra
  out.push_back("umbra");
#endif
#ifdef HAVE_DLL_Pelomar_Khepera2
  out.push_back("genetic");
#endif
#ifdef HAVE_DLL_Pelomar_Khepera1
  out.push_back("survival");
#endif
  return out;
}

TEST_F(WindowTest, OpensTicksAndDrawsWithEachPlugin) {
  for (const std::string& plugin : Plugins()) {
    SCOPED_TRACE(plugin);
    CSimWindow window(Options(plugin));
    std::string error;
    ASSERT_TRUE(window.Load("", plugin, error)) << error;
    window.show();
    // These ticks are finished when the call returns, so the count can be compared exactly without
    // spinning.
    window.RunTicks(300);
    EXPECT_EQ(window.Simulation()->Ticks(), 300u);
    const QImage image = window.Snapshot();
    ASSERT_FALSE(image.isNull());
    EXPECT_GT(image.width(), 400);
    // Playing at full speed ticks inside the event loop, which stays live.
    window.SetSpeed(CSimWindow::SpeedSteps() - 1);
    window.SetPlaying(true);
    // Under a sanitizer on a busy machine 1,000 ticks may take long: wait for
    // them rather than for a fixed time.
    EXPECT_TRUE(SpinUntil([&] { return window.Simulation()->Ticks() > 1300u; }, 20000));
    window.SetPlaying(false);
    const std::uint64_t paused = window.Simulation()->Ticks();
    // A tick still waiting in the event loop after the pause would run here and change the count.
    Spin(50);
    EXPECT_EQ(window.Simulation()->Ticks(), paused);
    window.close();
    EXPECT_EQ(window.Simulation(), nullptr) << "closing releases the plug-in objects";
  }
}

TEST_F(WindowTest, RealTimeSpeedKeepsToTheClock) {
  CGuiOptions o = Options(TestPlugin("wander"));
  // Ten milliseconds of simulated time per tick make the bound below easy to work out.
  o.TickMs = 10;
  CSimWindow window(o);
  std::string error;
  ASSERT_TRUE(window.Load("", o.Plugin, error)) << error;
  window.SetSpeed(0);
  QElapsedTimer clock;
  clock.start();
  window.SetPlaying(true);
  Spin(300);
  window.SetPlaying(false);
  // Read after the pause, so it covers the whole time of play and the upper bound can't come out
  // too small: 300 ms allow 30 ticks, plus 2 for rounding and timer edges.
  const auto elapsedMs = static_cast<unsigned long long>(clock.elapsed());
  // One tick of 10 ms per 10 ms of wall time: a loaded machine may lag, never run ahead.
  EXPECT_LE(window.Simulation()->Ticks(), elapsedMs / 10 + 2);
  // The lower bound is just one tick, since a busy machine may fall far behind.
  EXPECT_GE(window.Simulation()->Ticks(), 1u);
}

#ifdef HAVE_DLL_Pelomar_Khepera2
TEST_F(WindowTest, TheParametersInForceShowInThePanelWhenItOpens) {
  CGuiOptions options = Options("genetic");
  // The values are given as text and must come back in the panel as the same text. 0.125 is an
  // eighth, exact in binary, so no rounding can alter its digits.
  options.Experiment.Params = {"MutationsRate=0.125", "Individuals=7", "MaxAge=9"};
  CExperiment experiment;
  std::string error;
  ASSERT_TRUE(CheckExperiment(options.Experiment, experiment, error)) << error;
  CSimWindow window(options);
  // Handed over before Load, so the parameters are already there when the plug-in is loaded.
  window.SetExperiment(experiment);
  ASSERT_TRUE(window.Load("", "genetic", error)) << error;
  EXPECT_TRUE(window.ConfigNotes().empty());
  window.show();
  ClickShowPanel(window);
  Spin(20);
  QWidget* panel = TopLevel("Genetic Algorithm Control Panel");
  ASSERT_NE(panel, nullptr);
  QStringList texts;
  // The fields are looked up by their text, so this shows that the values appear somewhere in the
  // panel, not in which field.
  for (QLineEdit* e : panel->findChildren<QLineEdit*>()) texts << e->text();
  EXPECT_TRUE(texts.contains("0.125")) << texts.join(" ").toStdString();
  EXPECT_TRUE(texts.contains("7")) << texts.join(" ").toStdString();
  EXPECT_TRUE(texts.contains("9")) << texts.join(" ").toStdString();
  window.close();
  Spin(20);
}

TEST_F(WindowTest, GeneticPanelOpensInTheSameLoopAndKillEndsTheRunAtTheNextTick) {
  CSimWindow window(Options("genetic"));
  std::string error;
  ASSERT_TRUE(window.Load("", "genetic", error)) << error;
  window.show();
  window.RunTicks(5);
  ClickShowPanel(window);
  Spin(20);
  QWidget* panel = TopLevel("Genetic Algorithm Control Panel");
  ASSERT_NE(panel, nullptr);
  QPushButton* kill = nullptr;
  QPushButton* individuals = nullptr;
  // The buttons are recognised by their exact captions, including the space before the exclamation
  // mark.
  for (QPushButton* b : panel->findChildren<QPushButton*>()) {
    if (b->text() == "Kill Current Individual !") kill = b;
    if (b->text() == "Show Individuals") individuals = b;
  }
  ASSERT_NE(kill, nullptr);
  ASSERT_NE(individuals, nullptr);
  individuals->click();
  Spin(20);
  EXPECT_NE(TopLevel("Data"), nullptr) << "the genome map opens from the panel";
  // A reference into the live simulation, so it sees later ticks without being fetched again; it
  // must not be used after the close below.
  const CRobot& robot = window.Simulation()->Robot(0);
  // The robot has to be away from its start first, or finding it at 0 after the kill would prove
  // nothing.
  ASSERT_NE(robot.Body.x, 0.0);
  kill->click();
  EXPECT_EQ(robot.Events & kEventReturn, 0u) << "nothing happens before the next tick";
  window.RunTicks(1);
  // The tick after the click reports the return and puts the body back at its own origin.
  EXPECT_EQ(robot.Events & kEventReturn, kEventReturn);
  EXPECT_EQ(robot.Body.x, 0.0);
  EXPECT_EQ(robot.Body.z, 0.0);
  window.close();
  // Lets the event loop deal with whatever the close left pending before the windows are looked
  // for.
  Spin(20);
  EXPECT_EQ(TopLevel("Genetic Algorithm Control Panel"), nullptr)
      << "the panel closes with the window";
  EXPECT_EQ(TopLevel("Data"), nullptr) << "and so does the genome map";
}
#endif

#ifdef HAVE_DLL_Pelomar_Khepera1
TEST_F(WindowTest, SurvivalMonitorOpensAndFollowsTheTicks) {
  CSimWindow window(Options("survival"));
  std::string error;
  ASSERT_TRUE(window.Load("", "survival", error)) << error;
  window.show();
  ClickShowPanel(window);
  Spin(20);
  EXPECT_NE(TopLevel("Khepera Surviving"), nullptr);
  // The monitor is looked for again after these ticks, so it has to stay open while the simulation
  // moves on.
  window.RunTicks(100);
  Spin(20);
  EXPECT_NE(TopLevel("Khepera Surviving"), nullptr);
  window.close();
  Spin(20);
  EXPECT_EQ(TopLevel("Khepera Surviving"), nullptr) << "the monitor goes with the window";
}
#endif

TEST_F(WindowTest, KeysPlayPauseAndStepAndTheWindowShowsWhoDrives) {
  CSimWindow window(Options(TestPlugin("wander")));
  std::string error;
  ASSERT_TRUE(window.Load("", TestPlugin("wander"), error)) << error;
  window.show();
  auto* identity = window.findChild<QLabel*>("identity");
  ASSERT_NE(identity, nullptr);
  EXPECT_EQ(identity->text(), "HostTest 0.1 by host tests: a plug-in for the host's tests");
  // sendEvent delivers the key straight to the window and returns when it has been handled, so
  // focus plays no part and the result can be checked at once.
  auto press = [&window](int key) {
    QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(&window, &down);
  };
  press(Qt::Key_Right);
  press(Qt::Key_Right);
  // One step for each press of the right arrow.
  EXPECT_EQ(window.Simulation()->Ticks(), 2u);
  press(Qt::Key_Space);
  EXPECT_TRUE(window.Playing());
  press(Qt::Key_Space);
  EXPECT_FALSE(window.Playing());
  // Reset starts the same world and plug-in afresh.
  window.RunTicks(50);
  for (QPushButton* b : window.findChildren<QPushButton*>())
    if (b->text() == "Reset") b->click();
  // Fetched again because Reset makes a new simulation; a pointer kept from before would be stale.
  ASSERT_NE(window.Simulation(), nullptr);
  EXPECT_EQ(window.Simulation()->Ticks(), 0u);
  Spin(50);
  auto* status = window.findChild<QLabel*>("status");
  ASSERT_NE(status, nullptr);
  EXPECT_TRUE(status->text().startsWith("tick 0   time 0.00 s   ")) << status->text().toStdString();
}

TEST_F(WindowTest, AClickedRobotShowsItsReadingsAndFollowModeKeepsItInTheMiddle) {
  CSimWindow window(Options(TestPlugin("wander")));
  std::string error;
  ASSERT_TRUE(window.Load("", TestPlugin("wander"), error)) << error;
  // A fixed size, so the layout doesn't depend on the default one.
  window.resize(1000, 820);
  window.show();
  window.RunTicks(300);
  CArenaView* view = window.Arena();
  auto* panel = window.findChild<QLabel*>("robotPanel");
  ASSERT_NE(view, nullptr);
  ASSERT_NE(panel, nullptr);
  EXPECT_TRUE(panel->text().startsWith("Click a robot")) << panel->text().toStdString();
  // Stays valid through the ticks below, so its centre is the current one wherever it is read.
  const CRobot& robot = window.Simulation()->Robot(0);
  // A click beside the robot (within its radius) selects it.
  const QPointF at = view->View().map(QPointF(robot.Center.X + 0.1, robot.Center.Z));
  QMouseEvent click(QEvent::MouseButtonPress, at, view->mapToGlobal(at), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  // Sent to the view itself, in the view's own pixels; the global position is there because the
  // event's constructor wants it.
  QApplication::sendEvent(view, &click);
  EXPECT_EQ(view->Selected(), 0);
  const std::string text = panel->text().toStdString();
  // The position is formatted here with three decimals, as the panel must show it: 1.23456 would
  // read 1.235. The other parts cover the robot's number, its plug-in, the first and last sensor
  // and the bump count.
  for (const std::string& part :
       {std::string("robot 0"), std::string("HostTest 0.1 by host tests"),
        "world: x " + QString::number(robot.Center.X, 'f', 3).toStdString(), std::string("0 left"),
        std::string("7 rear-left"), std::string("bumps ")})
    EXPECT_NE(text.find(part), std::string::npos) << part << " in " << text;
  // Followed, the robot stays in the middle of the view as it moves.
  auto* follow = window.findChild<QCheckBox*>("follow");
  ASSERT_NE(follow, nullptr);
  follow->setChecked(true);
  window.RunTicks(200);
  // The view's transform is read afresh after the ticks, since following moves it. In a view 800
  // pixels wide the robot must land at 400; the tolerance leaves room for rounding alone.
  const QPointF middle = view->View().map(QPointF(robot.Center.X, robot.Center.Z));
  EXPECT_NEAR(middle.x(), view->width() * 0.5, 1e-6);
  EXPECT_NEAR(middle.y(), view->height() * 0.5, 1e-6);
  // A click on the floor selects nothing new.
  follow->setChecked(false);
  QMouseEvent floor(QEvent::MouseButtonPress, QPointF(5, 5), view->mapToGlobal(QPointF(5, 5)),
                    Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(view, &floor);
  // A miss keeps the earlier selection rather than clearing it.
  EXPECT_EQ(view->Selected(), 0);
}

#ifdef HAVE_DLL_Pelomar_Khepera2
TEST_F(WindowTest, AGenerationLogShowsAsALiveFitnessPlotBelowTheArena) {
  CSimWindow window(Options("genetic"));
  std::string error;
  ASSERT_TRUE(window.Load("", "genetic", error)) << error;
  window.show();
  CFitnessStrip* strip = window.FitnessPlot();
  ASSERT_NE(strip, nullptr);
  window.Snapshot();
  EXPECT_FALSE(strip->isVisible()) << "no generation yet";
  // The first generation of the default population ends within 30000 ticks.
  window.RunTicks(30000);
  Spin(450);
  window.Snapshot();
  ASSERT_TRUE(strip->isVisible());
  // Exactly one row: the first generation has ended and the second has not.
  ASSERT_EQ(strip->Rows().size(), 1u);
  const QImage plot = strip->grab().toImage();
  int red = 0;
  for (int y = 0; y < plot.height(); ++y)
    for (int x = 0; x < plot.width(); ++x) {
      const QColor c = plot.pixelColor(x, y);
      // The comparison adds 1 for a reddish pixel and 0 otherwise. The limits leave room for
      // blended edges: (200, 60, 60) counts, while white fails on green and blue.
      red += c.red() > 150 && c.green() < 100 && c.blue() < 100;
    }
  EXPECT_GT(red, 10) << "the maximum's curve";
}
#endif

TEST_F(WindowTest, ResetFindsAWorldAndPluginGivenRelativeToTheStart) {
  namespace fs = std::filesystem;
  const fs::path start = std::string(TRIVANE_BUILD_DIR) + "/host-window-tests/relative";
  fs::create_directories(start);
  // Made current before the window exists, so that this is the folder the relative names below
  // refer to.
  fs::current_path(start);
  // The temporary stream closes at the end of the statement, so the world file is complete before
  // it is loaded.
  std::ofstream(start / "two.json") << "{\"robots\": [{\"start\": [0, 0]}, {\"start\": [3, 3]}]}";
  const std::string plugin = fs::relative(TestPlugin("wander"), start).string();
  CGuiOptions o = Options(plugin);
  o.WorldFile = "two.json";
  CSimWindow window(o);
  std::string error;
  ASSERT_TRUE(window.Load(o.WorldFile, plugin, error)) << error;
  // Loading has moved the process to another folder. A Reset that looked up "two.json" from there
  // would not find it, which is the case this test is about.
  EXPECT_NE(fs::current_path(), start) << "the window works in its run folder";
  window.RunTicks(10);
  for (QPushButton* b : window.findChildren<QPushButton*>())
    if (b->text() == "Reset") b->click();
  Spin(20);
  // A failed reset would show up as a visible box with this title.
  EXPECT_EQ(TopLevel("trivane-sim"), nullptr) << "no warning box";
  ASSERT_NE(window.Simulation(), nullptr);
  EXPECT_EQ(window.Simulation()->Ticks(), 0u) << "reset made a new simulation";
  // Two robots prove that the file was read again or kept, and not replaced by a default world.
  EXPECT_EQ(window.Simulation()->RobotCount(), 2u) << "of the same world";
  // A later load with relative names is relative to the start too.
  ASSERT_TRUE(window.Load("two.json", plugin, error)) << error;
  window.close();
}

TEST_F(WindowTest, ClosingTheWindowEndsTheEventLoop) {
  CSimWindow window(Options(TestPlugin("wander")));
  std::string error;
  ASSERT_TRUE(window.Load("", TestPlugin("wander"), error)) << error;
  window.show();
  window.SetPlaying(true);
  // The window is the timer's context object, so the call is dropped if the window is gone by
  // then. The close falls in the middle of play, with ticks still under way.
  QTimer::singleShot(100, &window, [&window] { window.close(); });
  // Should the loop go on after the close, this ends it with another code.
  QTimer fallback;
  fallback.setSingleShot(true);
  // The code 7 can't be mistaken for the 0 of a normal end, so a loop that hangs fails the test
  // after ten seconds instead of blocking it.
  QObject::connect(&fallback, &QTimer::timeout, [] { QCoreApplication::exit(7); });
  fallback.start(10000);
  EXPECT_EQ(QApplication::exec(), 0);
  fallback.stop();
  EXPECT_EQ(window.Simulation(), nullptr);
  EXPECT_FALSE(window.Playing());
}

TEST_F(WindowTest, ScreenshotFromTheCommandLine) {
  const std::string file = std::string(TRIVANE_BUILD_DIR) + "/host_gui_screenshot.png";
  // A picture left by an earlier run would otherwise pass for a new one.
  std::filesystem::remove(file);
  const std::string plugin = Plugins().back();
  const CProgramResult r = RunProgram(std::string(TRIVANE_BIN_DIR) + "/trivane-sim",
                                      {"gui", plugin, "--screenshot", file, "--ticks", "2000"},
                                      std::string(TRIVANE_BUILD_DIR) + "/host-window-tests/cli");
  ASSERT_EQ(r.ExitCode, 0) << r.Err;
  QImage image(QString::fromStdString(file));
  ASSERT_FALSE(image.isNull());
  EXPECT_GE(image.width(), 400);
  const CProgramResult bad =
      RunProgram(std::string(TRIVANE_BIN_DIR) + "/trivane-sim", {"gui", "--screenshot", file},
                 std::string(TRIVANE_BUILD_DIR) + "/host-window-tests/cli");
  // A command line without a plug-in ends with 2, while a correct one that can't be carried out
  // ends with 1, as below.
  EXPECT_EQ(bad.ExitCode, 2);
  // Without a display (the tests run offscreen) only a screenshot makes sense.
  const CProgramResult unseen =
      RunProgram(std::string(TRIVANE_BIN_DIR) + "/trivane-sim", {"gui", plugin},
                 std::string(TRIVANE_BUILD_DIR) + "/host-window-tests/cli");
  EXPECT_EQ(unseen.ExitCode, 1);
  EXPECT_EQ(unseen.Err.rfind("trivane-sim gui: no display to show the window on", 0), 0u)
      << unseen.Err;
}

TEST_F(WindowTest, AScreenshotLeavesARunFolderOnlyWhenSomethingWasWrittenIntoIt) {
  namespace fs = std::filesystem;
  const struct {
    std::string Plugin;
    bool Writes;  // files of its own in its working folder
  } cases[] = {
      {TestPlugin("wander"), false},
#ifdef HAVE_DLL_Pelomar_Khepera2
      {"genetic", true},
#endif
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Plugin);
    const std::string dir = std::string(TRIVANE_BUILD_DIR) + "/host-window-tests/folder";
    // The checks below ask whether files exist, so leftovers from an earlier run would give the
    // wrong answer.
    fs::remove_all(dir);
    const CProgramResult r =
        RunProgram(std::string(TRIVANE_BIN_DIR) + "/trivane-sim",
                   {"gui", c.Plugin, "--screenshot", "shot.png", "--ticks", "10"}, dir);
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    // The relative name is taken from the folder the program was started in, not from its run
    // folder.
    EXPECT_TRUE(fs::exists(dir + "/shot.png"));
    EXPECT_EQ(fs::exists(dir + "/runs"), c.Writes);
    // Both directions are checked: the message must appear when nothing was written and must be
    // missing when something was.
    EXPECT_EQ(r.Out.find("run folder: none (nothing was written into it)\n") != std::string::npos,
              !c.Writes)
        << r.Out;
  }
}

TEST_F(WindowTest, APluginThatFailsStopsTheSimulationAndIsNamed) {
  const std::string dir = std::string(TRIVANE_BUILD_DIR) + "/host-window-tests/fails";
  const CProgramResult r =
      RunProgram(std::string(TRIVANE_BIN_DIR) + "/trivane-sim",
                 {"gui", TestPlugin("throw"), "--screenshot", "shot.png", "--ticks", "100"}, dir);
  EXPECT_EQ(r.ExitCode, 1);
  // Compared as a whole, so the error output may hold nothing besides this one line.
  EXPECT_EQ(r.Err, "trivane-sim: robot 0's plug-in " + TestPlugin("throw") +
                       " threw an exception: the test plug-in gives up in Step at tick 50\n");
  // The plug-in gives up during tick 50, so 49 ticks are complete, and the screenshot is still
  // taken from that state.
  EXPECT_NE(r.Out.find("screenshot after 49 ticks"), std::string::npos) << r.Out;
  // One that calls exit(0) ends the program, but not as a success.
  const CProgramResult exited =
      RunProgram(std::string(TRIVANE_BIN_DIR) + "/trivane-sim",
                 {"gui", TestPlugin("exit"), "--screenshot", "shot.png", "--ticks", "100"}, dir);
  // The plug-in asked for code 0, but a run cut short must not look like success to the caller.
  EXPECT_EQ(exited.ExitCode, 1);
  EXPECT_EQ(exited.Err.rfind("trivane-sim: robot 0's plug-in " + TestPlugin("exit") +
                                 " ended the process in Step at tick 50; the simulation did not "
                                 "finish\n",
                             0),
            0u)
      << exited.Err;
}

}  // namespace
