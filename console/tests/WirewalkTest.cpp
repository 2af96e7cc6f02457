// The built wirewalk program as a user runs it: its command line, the set-up
// failure messages, a whole run against the fake robot and a device that goes away.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <array>
#include <chrono>
#include <csignal>
#include <string>
#include <vector>

#include "Behaviour.h"
#include "ChildProcess.h"
#include "ConsoleOptions.h"
#include "FakeKhepera.h"
#include "SourceVersion.h"

namespace {

const std::string kWirewalk = std::string(TRIVANE_BIN_DIR) + "/wirewalk";
// An upper bound, not a delay: waits end as soon as their condition holds. It stays below the fake
// robot's default lifetime of 30 seconds, so a wait begun in the first 10 seconds runs out before
// the fake hangs up by itself.
constexpr auto kPatience = std::chrono::seconds(20);

struct CCommandLineCase {
  const char* Name;
  std::vector<std::string> Args;
  int Code;
  bool UsageOnStdout;
  bool UsageOnStderr;
};

// Help that was asked for is normal output with code 0; a bad command line gets code 2, the usage
// on standard error and nothing on standard output.
TEST(WirewalkCommandLine, HelpAndUsageErrors) {
  const CCommandLineCase cases[] = {
      {"help", {"--help"}, 0, true, false},
      {"unknown argument", {"--fast"}, 2, false, true},
      {"stray word", {"COM2"}, 2, false, true},
      {"port without path", {"--port"}, 2, false, true},
      {"baud not a number", {"--baud", "quick"}, 2, false, true},
  };
  for (const CCommandLineCase& c : cases) {
    SCOPED_TRACE(c.Name);
    CChildProcess child;
    ASSERT_TRUE(child.Start(kWirewalk, c.Args));
    ASSERT_TRUE(child.Wait(kPatience));
    EXPECT_EQ(child.ExitCode(), c.Code);
    EXPECT_EQ(child.Output(), c.UsageOnStdout ? std::string(ConsoleUsage()) : std::string());
    if (c.UsageOnStderr) {
      // The program prints the specific error ahead of the usage text, so this is a search where
      // standard output is compared whole.
      EXPECT_NE(child.Errors().find(ConsoleUsage()), std::string::npos) << child.Errors();
    } else {
      EXPECT_EQ(child.Errors(), "");
    }
  }
}

// The two rows fail at different steps. A missing path fails in open with errno 2. /dev/null
// opens, is no terminal and so skips the locking, and is refused by tcgetattr with errno 25. The
// reason on standard error appears because --port was given.
TEST(WirewalkSetup, PortThatCannotBeSetUpEndsWithExitOne) {
  struct Case {
    const char* Name;
    std::vector<std::string> Args;
    std::string Output;
    std::string Reason;  // the line after the message, on standard error
  } cases[] = {
      {"missing device",
       {"--port", "/dev/no-such-serial-port"},
       "CreateFile: 2\nerror: InitPort\n",
       "wirewalk: /dev/no-such-serial-port: No such file or directory\n"},
      {"not a terminal",
       {"--port", "/dev/null"},
       "GetCommState: 25\nerror: InitPort\n",
       "wirewalk: /dev/null: Inappropriate ioctl for device\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    CChildProcess child;
    ASSERT_TRUE(child.Start(kWirewalk, c.Args));
    ASSERT_TRUE(child.Wait(kPatience));
    EXPECT_EQ(child.ExitCode(), 1);
    EXPECT_EQ(child.Output(), c.Output);
    EXPECT_EQ(child.Errors(), c.Reason);
  }
}

// The second open can fail in two ways: open itself gives EBUSY because of TIOCEXCL, or, for a
// privileged user whom that doesn't stop, flock gives EWOULDBLOCK. Both are reported as CreateFile
// and as busy, so the test leaves the errno open.
TEST(WirewalkSetup, ADeviceAnotherProgramHoldsIsNamedAsBusy) {
  CFakeKhepera robot;
  CChildProcess first, second;
  ASSERT_TRUE(first.Start(kWirewalk, {"--port", robot.SlavePath()}));
  // The first one holds the line once it has sent its first command.
  ASSERT_TRUE(robot.WaitForLines(1, kPatience));
  ASSERT_TRUE(second.Start(kWirewalk, {"--port", robot.SlavePath()}));
  ASSERT_TRUE(second.Wait(kPatience));
  EXPECT_EQ(second.ExitCode(), 1);
  // rfind with position 0 can match only at the start, so this checks the prefix.
  EXPECT_EQ(second.Output().rfind("CreateFile: ", 0), 0u) << second.Output();
  EXPECT_NE(second.Errors().find("wirewalk: " + robot.SlavePath() + ": "), std::string::npos)
      << second.Errors();
  EXPECT_NE(second.Errors().find("(another program has the device open)"), std::string::npos)
      << second.Errors();
  first.Kill(SIGTERM);
}

TEST(WirewalkCommandLine, VersionNamesTheVersionAndTheSourceRevision) {
  CChildProcess child;
  ASSERT_TRUE(child.Start(kWirewalk, {"--version"}));
  ASSERT_TRUE(child.Wait(kPatience));
  EXPECT_EQ(child.ExitCode(), 0);
  EXPECT_EQ(child.Output(), std::string("wirewalk ") + ProgramVersion() + " (source revision " +
                                SourceRevision() + ")\n");
  // The comparison above would also hold with an empty revision on both sides.
  EXPECT_NE(std::string(SourceRevision()), "");
  EXPECT_EQ(child.Errors(), "");
}

// The expected errno 2 needs the device to be absent, hence the skip. Without --port the program
// gives no reason in words, so standard error stays empty.
TEST(WirewalkSetup, NoArgumentsUsesTtyS1) {
  struct stat info {};
  if (::stat("/dev/ttyS1", &info) == 0) GTEST_SKIP() << "this machine has a /dev/ttyS1";
  CChildProcess child;
  ASSERT_TRUE(child.Start(kWirewalk, {}));
  ASSERT_TRUE(child.Wait(kPatience));
  EXPECT_EQ(child.ExitCode(), 1);
  EXPECT_EQ(child.Output(), "CreateFile: 2\nerror: InitPort\n");
  EXPECT_EQ(child.Errors(), "");
}

// The missing device shows the order of the checks: had the port been opened first, the program
// would have printed CreateFile and ended with 1 instead of 2.
TEST(WirewalkSetup, UnsupportedBaudRateIsAUsageErrorBeforeThePortIsOpened) {
  CFakeKhepera robot;
  struct Case {
    const char* Name;
    std::string Device;
  } cases[] = {{"robot there", robot.SlavePath()}, {"no device", "/dev/no-such-serial-port"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    CChildProcess child;
    ASSERT_TRUE(child.Start(kWirewalk, {"--port", c.Device, "--baud", "12345"}));
    ASSERT_TRUE(child.Wait(kPatience));
    EXPECT_EQ(child.ExitCode(), 2);
    EXPECT_EQ(child.Output(), "");
    EXPECT_NE(child.Errors().find("wirewalk: unsupported baud rate 12345"), std::string::npos)
        << child.Errors();
  }
  EXPECT_TRUE(robot.Lines().empty());
}

TEST(WirewalkRun, ConfiguresThenReadsAndSteersEveryStep) {
  using R = CFakeKhepera::Readings;
  // Sensors 1 and 4 steer; the others (and the exchanged slots) must not matter.
  const std::vector<R> readings = {
      {0, 0, 0, 0, 0, 0, 0, 0},
      {0, 0, 0, 0, 1023, 0, 0, 0},
      {0, 1023, 0, 0, 0, 0, 0, 0},
      {9, 512, 9, 9, 512, 9, 9, 9},
      {1023, 502, 1023, 0, 522, 1023, 7, 0},
      {0, 501, 0, 1023, 523, 1023, 1023, 1023},
      {5, 100, 6, 7, 800, 8, 9, 10},
  };
  // The speeds fit 50 - 100 * v / 1024 cut towards zero, with v from sensor 4 for the first number
  // and from sensor 1 for the second. The readings sit around the edges: 522 gives -0.98, so 0,
  // while 523 gives -1.07, so -1; 502 gives 0 and 501 gives 1.
  const std::vector<std::pair<int, int>> speeds = {{50, 50}, {-49, 50}, {50, -49}, {0, 0},
                                                   {0, 0},   {-1, 1},   {-28, 40}};
  CFakeKhepera robot;
  robot.SetProximity(readings);
  CChildProcess child;
  ASSERT_TRUE(child.Start(kWirewalk, {"--port", robot.SlavePath()}));
  // Three rounds of the seven readings make 21 steps, so 43 lines: one J, then an N and a D for
  // each step. The fake starts its sequence again after the last reading.
  const std::size_t steps = 3 * readings.size();
  const bool enough = robot.WaitForLines(1 + 2 * steps, kPatience);
  // The signal goes out before the assertion, so a run that fell short is told to end as well.
  child.Kill(SIGTERM);
  ASSERT_TRUE(enough) << "stdout: " << child.Output() << " stderr: " << child.Errors();
  const std::vector<std::string> lines = robot.Lines();
  EXPECT_EQ(lines[0], "J,60,10,60,10");
  for (std::size_t step = 0; step < steps; ++step) {
    SCOPED_TRACE(step);
    const auto& s = speeds[step % speeds.size()];
    EXPECT_EQ(lines[1 + 2 * step], "N");
    EXPECT_EQ(lines[2 + 2 * step], "D," + std::to_string(s.first) + "," + std::to_string(s.second));
  }
  EXPECT_EQ(child.Output(), "");
  // SIGTERM stops the wheels, then ends the program with 128 + 15.
  EXPECT_EQ(child.ExitCode(), 128 + SIGTERM);
}

// The scripted replies answer J and the first three N commands, the latter with three values
// instead of eight. The fourth N gets the fake's own answer, all zeros by default, which gives
// D,50,50. Four N lines in a row show that no speed was sent after a failed read.
TEST(WirewalkRun, FailedProximityReadsLeaveTheWheelsAlone) {
  CFakeKhepera robot;
  robot.Script("j\r\n");
  for (int i = 0; i < 3; ++i) robot.Script("n,1,2,3\r\n");
  CChildProcess child;
  ASSERT_TRUE(child.Start(kWirewalk, {"--port", robot.SlavePath()}));
  const bool enough = robot.WaitForLines(6, kPatience);
  child.Kill(SIGTERM);
  ASSERT_TRUE(enough);
  const auto lines = robot.Lines();
  // The program runs on until the signal takes effect, so more lines may follow; only the first
  // six are fixed.
  EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 6),
            (std::vector<std::string>{"J,60,10,60,10", "N", "N", "N", "N", "D,50,50"}));
}

TEST(WirewalkRun, SilentRobotKeepsItWaitingUntilTheDeviceGoesAway) {
  CFakeKhepera robot;
  robot.SetSilent(true);
  CChildProcess child;
  ASSERT_TRUE(child.Start(kWirewalk, {"--port", robot.SlavePath()}));
  ASSERT_TRUE(robot.WaitForLines(1, kPatience));
  // The port has no timeout by default, so the program must still be waiting for the reply to J,
  // and the next check shows that it hasn't sent anything more.
  EXPECT_FALSE(child.Wait(std::chrono::milliseconds(300)));
  EXPECT_EQ(robot.Lines(), std::vector<std::string>{"J,60,10,60,10"});
  robot.Hangup();
  ASSERT_TRUE(child.Wait(kPatience));
  EXPECT_EQ(child.ExitCode(), 1);
  const std::string prefix = "wirewalk: serial device " + robot.SlavePath() + " lost: ";
  // Both endings are valid: a read that returns 0 records no errno and prints "hung up", while a
  // failed transfer or a hang-up seen by poll records EIO, which is 5.
  EXPECT_TRUE(child.Errors() == prefix + "hung up\n" ||
              child.Errors() == prefix + "Input/output error (errno 5)\n")
      << child.Errors();
}

TEST(WirewalkRun, DeviceClosedWhileRunningEndsWithExitOne) {
  CFakeKhepera robot;
  CChildProcess child;
  ASSERT_TRUE(child.Start(kWirewalk, {"--port", robot.SlavePath()}));
  // 101 lines are the J command and 50 full steps, so the line breaks in the middle of normal
  // running. Which transfer notices it is left open, so the message only has to name the device.
  ASSERT_TRUE(robot.WaitForLines(101, kPatience));
  robot.Hangup();
  ASSERT_TRUE(child.Wait(kPatience)) << "wirewalk kept running after the device went away";
  EXPECT_EQ(child.ExitCode(), 1);
  EXPECT_NE(child.Errors().find(robot.SlavePath()), std::string::npos) << child.Errors();
  EXPECT_EQ(child.Output(), "");
}

}  // namespace
