// CSerialPort on a real pseudo-terminal: set-up messages, the line settings,
// exclusive use, waiting reads, whole writes and a device that goes away.
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <termios.h>

#include <atomic>
#include <cerrno>
#include <string>
#include <thread>

#include "FakeKhepera.h"
#include "SerialPort.h"

namespace {

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

// Opens CSerialPort on devices that fail at different set-up steps, then on a pseudo-terminal
// whose far end the fake robot holds, and checks what is printed, which settings result and which
// bytes pass. Set-up opens the device, reads its settings and then applies new ones; a failure
// prints the step's name and errno, and only a failed open leaves the port closed. The transfer
// tests use helper threads to send, pause or hang up while the main thread blocks in Read or
// Write. Those threads are joined before the received data or the state of the port is judged.
TEST(ConsoleSerialPortOpen, SetupFailuresPrintTheStepAndErrno) {
  struct Case {
    const char* Name;
    std::string Path;
    std::uint32_t Baud;
    std::string Printed;
    // A port that opened stays open, unconfigured, until it is closed.
    bool StaysOpen;
  } cases[] = {
      {"missing device", "/dev/no-such-serial-port", 9600, "CreateFile: 2\n", false},
      {"not a terminal", "/dev/null", 9600, "GetCommState: " + std::to_string(ENOTTY) + "\n", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    CSerialPort port;
    CaptureStdout();
    // The result is kept and checked after the capture has ended, so a failing expectation does
    // not land in the captured text.
    const bool opened = port.OpenDevice(c.Path.c_str(), c.Baud);
    std::fflush(stdout);
    EXPECT_EQ(GetCapturedStdout(), c.Printed);
    EXPECT_FALSE(opened);
    EXPECT_EQ(port.IsOpen(), c.StaysOpen);
  }
}

// The index goes into the name unchanged, and Device() still gives that name after the failed
// open. Errno 2 is what a machine without /dev/ttyS97 returns.
TEST(ConsoleSerialPortOpen, PortIndexNamesTtyS) {
  CSerialPort port;
  CaptureStdout();
  EXPECT_FALSE(port.Open(97, 9600));
  std::fflush(stdout);
  EXPECT_EQ(GetCapturedStdout(), "CreateFile: 2\n");
  EXPECT_EQ(port.Device(), "/dev/ttyS97");
  EXPECT_FALSE(port.IsOpen());
}

TEST(ConsoleSerialPortOpen, UnknownBaudRateFailsSetCommState) {
  CFakeKhepera robot;
  CSerialPort port;
  CaptureStdout();
  // 1234 is not among the termios speeds. Opening and reading the settings succeed first, so
  // SetCommState is the step that gets printed.
  EXPECT_FALSE(port.OpenDevice(robot.SlavePath().c_str(), 1234));
  std::fflush(stdout);
  EXPECT_EQ(GetCapturedStdout(), "SetCommState: " + std::to_string(EINVAL) + "\n");
  // The port stays open, unconfigured, until closed.
  EXPECT_TRUE(port.IsOpen());
  port.Close();
  EXPECT_FALSE(port.IsOpen());
}

TEST(ConsoleSerialPortOpen, SecondOpenOfTheSameDeviceIsRefused) {
  CFakeKhepera robot;
  CSerialPort first;
  ASSERT_TRUE(first.OpenDevice(robot.SlavePath().c_str(), 9600));
  CSerialPort second;
  CaptureStdout();
  EXPECT_FALSE(second.OpenDevice(robot.SlavePath().c_str(), 9600));
  std::fflush(stdout);
  const std::string printed = GetCapturedStdout();
  // Either errno counts as a refusal, since both report a device that is already in use.
  EXPECT_TRUE(printed == "CreateFile: " + std::to_string(EWOULDBLOCK) + "\n" ||
              printed == "CreateFile: " + std::to_string(EBUSY) + "\n")
      << printed;
  // Once the first one lets go, the device can be opened again.
  first.Close();
  EXPECT_TRUE(second.OpenDevice(robot.SlavePath().c_str(), 9600));
}

TEST(ConsoleSerialPortOpen, LineIsRaw8N1WithoutFlowControl) {
  for (std::uint32_t baud : {9600u, 115200u}) {
    SCOPED_TRACE(baud);
    CFakeKhepera robot;
    termios before{};
    // Terminal settings belong to the device and not to a descriptor, so the robot's own slave
    // handle sees what the port sets.
    ASSERT_EQ(tcgetattr(robot.SlaveHandle(), &before), 0);
    CSerialPort port;
    ASSERT_TRUE(port.OpenDevice(robot.SlavePath().c_str(), baud));
    termios line{};
    ASSERT_EQ(tcgetattr(robot.SlaveHandle(), &line), 0);
    // CSIZE covers several bits, so the masked value is compared with CS8 rather than tested for
    // being non-zero.
    EXPECT_EQ(line.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_EQ(line.c_cflag & (PARENB | CSTOPB | CRTSCTS), 0u);
    EXPECT_EQ(line.c_cflag & (CREAD | CLOCAL), static_cast<tcflag_t>(CREAD | CLOCAL));
    // Compared with the state before opening: this flag is left as it was found.
    EXPECT_EQ(line.c_cflag & HUPCL, before.c_cflag & HUPCL);
    EXPECT_EQ(line.c_iflag & (IXON | IXOFF | IXANY | ICRNL | INLCR | IGNCR | ISTRIP | INPCK), 0u);
    EXPECT_EQ(line.c_oflag & OPOST, 0u);
    EXPECT_EQ(line.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
    // With VMIN 1 and VTIME 0 a read blocks until at least one byte is there and has no time
    // limit.
    EXPECT_EQ(line.c_cc[VMIN], 1);
    EXPECT_EQ(line.c_cc[VTIME], 0);
    EXPECT_EQ(cfgetospeed(&line), baud == 9600u ? B9600 : B115200);
    EXPECT_EQ(cfgetispeed(&line), cfgetospeed(&line));
  }
}

// Interrupts one thread with a signal every millisecond (a handler without
// SA_RESTART), so that its system calls keep failing with EINTR.
class CSignalStorm {
 public:
  // Signals go to the thread that constructs the object, so it has to be created on the thread
  // whose system calls are to be interrupted.
  CSignalStorm() : Target(pthread_self()) {
    struct sigaction action {};
    // The handler does nothing but must exist, as the default action of SIGUSR1 ends the process.
    // It is installed before the thread that sends the signals starts.
    action.sa_handler = [](int) {};
    sigemptyset(&action.sa_mask);
    sigaction(SIGUSR1, &action, &Previous);
    Interrupter = std::thread([this] {
      while (!Stop) {
        pthread_kill(Target, SIGUSR1);
        ++Sent;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    });
  }
  ~CSignalStorm() {
    // The order matters: the sender is stopped and joined before the old action returns, otherwise
    // a late signal could meet the default action and end the process.
    Stop = true;
    Interrupter.join();
    sigaction(SIGUSR1, &Previous, nullptr);
  }
  int SignalsSent() const { return Sent; }

 private:
  pthread_t Target;
  struct sigaction Previous {};
  // Stop and Sent are shared between the two threads, hence atomic.
  std::atomic<bool> Stop{false};
  std::atomic<int> Sent{0};
  std::thread Interrupter;
};

class ConsoleSerialPortTransfer : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Robot.IsOpen());
    // Without this the robot would answer the lines it finds in the raw test data, and its replies
    // would mix with the bytes under test.
    Robot.SetSilent(true);
    ASSERT_TRUE(Port.OpenDevice(Robot.SlavePath().c_str(), 9600));
  }
  CFakeKhepera Robot;
  CSerialPort Port;
};

TEST_F(ConsoleSerialPortTransfer, EveryByteValuePassesUnchanged) {
  std::string all;
  // Includes zero, carriage return, line feed and the XON and XOFF characters, which a line that
  // is not raw would translate or swallow.
  for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
  Robot.Send(all);
  std::string got(256, '\0');
  ASSERT_TRUE(Port.Read(got.size(), got.data()));
  EXPECT_EQ(got, all);
  Port.Write(all.size(), all.data());
  // Write can return before the robot has read the bytes, so the comparison waits for all 256.
  ASSERT_TRUE(Robot.WaitForBytes(256, std::chrono::seconds(10)));
  EXPECT_EQ(Robot.Received(), all);
}

TEST_F(ConsoleSerialPortTransfer, ReadWaitsForBytesThatComeLater) {
  std::thread sender([this] {
    for (const char* piece : {"ab", "c", "de"}) {
      std::this_thread::sleep_for(std::chrono::milliseconds(30));
      Robot.Send(piece);
    }
  });
  char got[5];
  // Asks for five bytes that come as 2 + 1 + 2, 30 ms apart; Read returns only once it has them
  // all.
  EXPECT_TRUE(Port.Read(sizeof got, got));
  sender.join();
  EXPECT_EQ(std::string(got, sizeof got), "abcde");
}

TEST_F(ConsoleSerialPortTransfer, InterruptedWaitsAndWritesCarryOn) {
  std::string big(100000, 'z');
  std::thread sender([this] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    Robot.Send("late");
  });
  Robot.PauseReading(true);
  std::thread resume([this] {
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    Robot.PauseReading(false);
  });
  char got[4];
  {
    // Read waits about 100 ms for "late"; the write then runs into a robot that resumes reading at
    // about 150 ms, so both calls block under the signals. The storm ends with this block, before
    // the threads are joined.
    CSignalStorm storm;
    EXPECT_TRUE(Port.Read(sizeof got, got));
    Port.Write(big.size(), big.data());
    // About 100 signals fall into the first wait alone; asking for more than ten leaves room for
    // slow scheduling while proving that interruptions took place.
    EXPECT_GT(storm.SignalsSent(), 10);
  }
  sender.join();
  resume.join();
  EXPECT_EQ(std::string(got, sizeof got), "late");
  ASSERT_TRUE(Robot.WaitForBytes(big.size(), std::chrono::seconds(20)));
  EXPECT_EQ(Robot.Received(), big);
  EXPECT_FALSE(Port.Lost());
}

TEST_F(ConsoleSerialPortTransfer, ReadOfNothingReturnsAtOnce) {
  char unused = 'x';
  // The robot is silent and has sent nothing, so a Read that waited for a byte would hang here.
  EXPECT_TRUE(Port.Read(0, &unused));
  EXPECT_EQ(unused, 'x');
}

TEST_F(ConsoleSerialPortTransfer, WriteHandsOverTheWholeBufferWhenTheLineBacksUp) {
  std::string big;
  // The alphabet repeats every 26 bytes, so a lost or doubled stretch shifts the letters and shows
  // in the comparison.
  for (int i = 0; i < 200000; ++i) big += static_cast<char>('a' + i % 26);
  Robot.PauseReading(true);
  std::thread resume([this] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    Robot.PauseReading(false);
  });
  Port.Write(big.size(), big.data());
  resume.join();
  ASSERT_TRUE(Robot.WaitForBytes(big.size(), std::chrono::seconds(20)));
  EXPECT_EQ(Robot.Received(), big);
  EXPECT_FALSE(Port.Lost());
}

TEST_F(ConsoleSerialPortTransfer, HangupFailsReadsAndIsReported) {
  std::thread closer([this] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    Robot.Hangup();
  });
  char byte;
  // The read is already blocked when the hang-up comes after 50 ms, so it has to be woken and
  // return false.
  EXPECT_FALSE(Port.Read(1, &byte));
  closer.join();
  EXPECT_TRUE(Port.Lost());
  // A hang-up shows as end of file (no errno) or as an I/O error, depending on the kernel.
  EXPECT_TRUE(Port.LostError() == 0 || Port.LostError() == EIO) << Port.LostError();
  // Later reads fail at once, writes do nothing.
  EXPECT_FALSE(Port.Read(1, &byte));
  Port.Write(1, "x");
  EXPECT_TRUE(Port.Lost());
}

TEST(ConsoleSerialPortClosed, NoHandleMeansReadsFailAndWritesDoNothing) {
  CSerialPort port;
  char byte = 0;
  EXPECT_FALSE(port.Read(1, &byte));
  // Zero bytes succeed on an open port but fail here, because the missing handle is checked first.
  EXPECT_FALSE(port.Read(0, &byte));
  port.Write(1, "x");
  port.Close();
  port.Close();
  EXPECT_FALSE(port.IsOpen());
  // A port that was never open does not count as lost; Close may be called repeatedly.
  EXPECT_FALSE(port.Lost());
}

}  // namespace
