// Clients coming and going on the served robot's line: a hang-up stops the
// robot and the next client finds it; a second client at the same time is
// refused by the exclusive open.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "Khepera.h"
#include "SerialPort.h"
#include "ServedRobot.h"

namespace {

// Polls H until the counters stand still between two readings 50 ms apart.
bool CountersStill(CKhepera& k, std::int32_t& left) {
  std::int32_t l1 = 0, r1 = 0, l2 = 0, r2 = 0;
  if (!k.ReadPosition(&l1, &r1)) return false;
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  if (!k.ReadPosition(&l2, &r2)) return false;
  left = l2;
  return l1 == l2 && r1 == r2;
}

// Waits until the served loop has seen `count` hang-ups in all.
bool SawHangups(CServedRobot& robot, std::uint64_t count) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (robot.Loop().Counts().Hangups.load() < count) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

}  // namespace

TEST(ServeClients, AHangUpStopsTheRobotAndTheNextClientFindsIt) {
  CServedRobot robot(true);
  robot.Start();
  {
    CSerialPort port;
    CKhepera k;
    ASSERT_TRUE(port.OpenDevice(robot.Link().c_str(), 9600));
    k.SetPort(&port);
    ASSERT_TRUE(k.SetPositionCounter(0, 0));
    ASSERT_TRUE(k.SetSpeed(30, 30));
    std::int32_t left = 0;
    EXPECT_FALSE(CountersStill(k, left));  // driving
  }                                        // hangs up while the wheels turn
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  CSerialPort port;
  CKhepera k;
  ASSERT_TRUE(port.OpenDevice(robot.Link().c_str(), 9600));
  k.SetPort(&port);
  std::int32_t sl = -1, sr = -1, left = 0;
  ASSERT_TRUE(k.ReadSpeed(&sl, &sr));
  EXPECT_EQ(sl, 0);
  EXPECT_EQ(sr, 0);
  EXPECT_TRUE(CountersStill(k, left));
  EXPECT_GT(left, 0) << "the robot keeps the counters it drove";
  ASSERT_TRUE(k.SetSpeed(10, 10));
  EXPECT_FALSE(CountersStill(k, left));
  port.Close();
  ASSERT_TRUE(SawHangups(robot, 2));
  robot.Stop();
  EXPECT_EQ(robot.Loop().Counts().Clients.load(), 2u);
  EXPECT_EQ(robot.Registers().Speed[0], 0);
}

TEST(ServeClients, ASecondClientIsRefusedWhileTheFirstHoldsTheLine) {
  CServedRobot robot(false);
  robot.Registers().Analog[0] = 5;
  robot.Start();
  CSerialPort first;
  CKhepera k;
  ASSERT_TRUE(first.OpenDevice(robot.Link().c_str(), 9600));
  k.SetPort(&first);
  CSerialPort second;
  testing::internal::CaptureStdout();
  EXPECT_FALSE(second.OpenDevice(robot.Link().c_str(), 9600));
  EXPECT_EQ(testing::internal::GetCapturedStdout().rfind("CreateFile: ", 0), 0u);
  std::int32_t value = 0;
  EXPECT_TRUE(k.ReadAnalog(0, &value));
  EXPECT_EQ(value, 5);
  first.Close();
  EXPECT_TRUE(second.OpenDevice(robot.Link().c_str(), 9600));
}
