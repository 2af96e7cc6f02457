// The window of `serve --gui` on Qt's offscreen platform: it shows the
// client on the line and the speeds it sets, while the robot moves in the
// world drawn beside them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include "Application.h"
#include "Khepera.h"
#include "SerialPort.h"
#include "ServeRun.h"
#include "ServeWindow.h"
#include "ServedRobot.h"

using testing::HasSubstr;

namespace {

// Runs the event loop (which pumps the served robot) until pred holds.
template <class TPred>
bool ProcessUntil(TPred pred) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // The condition is tested before the clock, so one that already holds succeeds without
  // processing any events.
  while (!pred()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  return true;
}

}  // namespace

// The client needs its own thread: its calls wait for replies that come only while this thread's
// event loop pumps the robot.
TEST(ServeWindow, ShowsTheClientAndTheSpeedsItSetsWhileTheRobotTurns) {
  ASSERT_NE(winkit::EnsureApplication(), nullptr);
  CTempFolder dir;
  CServeOptions options;
  options.Link = dir.Path + "/khepera";
  options.OutDir = dir.Path + "/run";
  options.Baud = 0;
  options.Seconds = 60.0;
  options.Quiet = true;
  CServeRun run(options, stderr);
  ASSERT_EQ(run.Prepare(), 0);
  CServeWindow window(run, nullptr);
  window.show();
  window.Start();
  EXPECT_THAT(window.StatusText().toStdString(), HasSubstr("waiting for a client"));

  std::atomic<bool> set{false}, done{false};
  std::thread client([&] {
    CSerialPort port;
    CKhepera k;
    if (!port.OpenDevice(options.Link.c_str(), 9600)) return;
    k.SetPort(&port);
    set = k.SetSpeed(30, -30);
    while (!done) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  });
  const bool shown = ProcessUntil([&] {
    window.Refresh();
    // Opposite wheel speeds turn the robot, so a heading below -5 shows that the command moved it
    // in the world, not just its registers. If the client cannot open the line, set stays false
    // and the wait ends at its deadline.
    return set && run.Sim().Robot(0).Body.rotY < -5.0;
  });
  // Read while the client still holds the port; once done is set, the thread ends and its port
  // goes with it.
  const std::string status = window.StatusText().toStdString();
  done = true;
  // Joined before the fatal assertion, which returns from the test: destroying a joinable
  // std::thread terminates the program.
  client.join();
  ASSERT_TRUE(shown) << status;
  EXPECT_THAT(status, HasSubstr("client on the line"));
  EXPECT_THAT(status, HasSubstr("speeds 30, -30"));
  // The single SetSpeed call accounts for the one line.
  EXPECT_THAT(status, HasSubstr("lines 1, errors 0"));
  const QImage picture = window.grab().toImage();
  EXPECT_GT(picture.width(), 100);
  std::filesystem::create_directories(TRIVANE_BUILD_DIR "/window-pictures");
  picture.save(TRIVANE_BUILD_DIR "/window-pictures/serve-window.png");
  window.close();
  const CRunReport report = run.Finish(0);
  EXPECT_EQ(report.ExitStatus, 0);
}
