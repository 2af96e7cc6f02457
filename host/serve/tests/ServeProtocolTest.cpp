// The served robot from the client's side, over a real pseudo-terminal: the
// replies to every command, the error reply, line ends, and the register
// model behind them.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "Khepera.h"
#include "SerialPort.h"
#include "ServedRobot.h"
#include "WorldFile.h"

namespace {

// A client of the served robot: the real serial port and command set.
class ServedLine : public testing::Test {
 protected:
  explicit ServedLine(bool withWorld = false) : Robot(withWorld) {}

  void Connect() {
    Robot.Start();
    ASSERT_TRUE(Port.OpenDevice(Robot.Link().c_str(), 9600));
    K.SetPort(&Port);
  }

  // Sends raw bytes and reads one reply line (without its CR LF).
  std::string Exchange(const std::string& bytes) {
    Port.Write(bytes.size(), bytes.data());
    char reply[CKhepera::kTextSize];
    if (!K.ReadReply(reply, sizeof reply)) return "<no reply line>";
    return reply;
  }

  CServedRobot Robot;
  CSerialPort Port;
  CKhepera K;
};

class ServedWorldLine : public ServedLine {
 protected:
  ServedWorldLine() : ServedLine(true) {}

  // Polls H until pred holds for the counters, for at most a few seconds.
  template <class TPred>
  bool WaitForCounters(TPred pred, std::int32_t& left, std::int32_t& right) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < deadline) {
      if (K.ReadPosition(&left, &right) && pred(left, right)) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }
};

struct CLineCase {
  const char* Name;
  const char* Line;   // sent with a line feed
  const char* Reply;  // without CR LF
};

}  // namespace

// Every command of the robot, well formed, in the order of the command set.
// The registers are set first so that each reading is told apart.
TEST_F(ServedLine, EachCommandGetsItsReply) {
  CRegisterBlock& r = Robot.Registers();
  for (int i = 0; i < 8; ++i) r.Proximity[i] = 100 + i, r.Ambient[i] = 200 + i;
  r.Analog[2] = 77;
  Connect();
  const CLineCase cases[] = {
      {"A configures the speed controller", "A,1,2,3", "a"},
      {"B reads the version", "B", "b,0,0"},
      {"C sets the position targets", "C,100,50", "c"},
      {"D sets the speeds", "D,10,-10", "d"},
      {"E reads them back", "E", "e,10,-10"},
      {"F configures the position controller", "F,1,2,3", "f"},
      {"G sets the position counters", "G,5,-6", "g"},
      {"H reads them back", "H", "h,5,-6"},
      {"I reads an A/D channel", "I,2", "i,77"},
      {"J sets the speed profile", "J,60,10,50,20", "j"},
      {"K reads the motion status", "K", "k,1,0,0,1,0,0"},
      {"L sets an LED", "L,1,1", "l"},
      {"N reads proximity in wire order", "N", "n,100,101,102,105,104,103,107,106"},
      {"O reads ambient in wire order", "O", "o,200,201,202,205,204,203,207,206"},
      {"P has no motor drive to set", "P,1,2", "?,unavailable"},
      {"T has no turret to talk to", "T,1,ABC", "?,unavailable"},
      {"R has no extension bus", "R,3", "?,unavailable"},
      {"W has no extension bus", "W,3,4", "?,unavailable"},
  };
  for (const CLineCase& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(Exchange(std::string(c.Line) + "\n"), c.Reply);
  }
  Robot.Stop();
  EXPECT_EQ(r.MaxSpeed[0], 60);
  EXPECT_EQ(r.Acceleration[0], 10);
  EXPECT_EQ(r.MaxSpeed[1], 50);
  EXPECT_EQ(r.Acceleration[1], 20);
  EXPECT_EQ(r.Led[1], 1);
  EXPECT_EQ(r.PositionTarget[0], 100);
  EXPECT_EQ(r.Mode, MODE_LED);
}

// What the client's own operations make of the replies: the sensor slots
// come out in the robot's numbering, the same as the register order.
TEST_F(ServedLine, TheClientReadsSensorsInRegisterOrder) {
  CRegisterBlock& r = Robot.Registers();
  for (int i = 0; i < 8; ++i) r.Proximity[i] = 1000 + i, r.Ambient[i] = -3 - i;
  Connect();
  std::int32_t prox[8] = {}, amb[8] = {};
  ASSERT_TRUE(K.ReadProximity(prox));
  ASSERT_TRUE(K.ReadAmbient(amb));
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(prox[i], 1000 + i) << "slot " << i;
    EXPECT_EQ(amb[i], -3 - i) << "slot " << i;
  }
  float x = -1.0f, y = -1.0f;
  EXPECT_TRUE(K.ReadVersion(&x, &y));
  EXPECT_EQ(x, 0.0f);
  EXPECT_TRUE(K.ConfigureSpeedController(1, 2, 3));
  EXPECT_FALSE(K.SetPwm(1, 1));
}

// Lines that are not commands of the robot get the error reply and change
// nothing; the robot goes on answering.
TEST_F(ServedLine, BadLinesGetTheErrorReplyAndChangeNothing) {
  Connect();
  ASSERT_EQ(Exchange("D,7,8\n"), "d");
  Robot.Stop();
  CRegisterBlock before = Robot.Registers();
  Robot.Start();
  const std::string overlong(5000, 'D');
  const CLineCase cases[] = {
      {"unknown letter", "X,1", "?,unknown"},
      {"lower-case letter", "d,1,2", "?,unknown"},
      {"empty line", "", "?,unknown"},
      {"short argument list", "D,1", "?,arguments"},
      {"long argument list", "D,1,2,3", "?,arguments"},
      {"arguments to a reading", "N,1", "?,arguments"},
      {"not a number", "D,a,b", "?,arguments"},
      {"blank inside a number", "D,1 ,2", "?,arguments"},
      {"empty argument", "D,,2", "?,arguments"},
      {"beyond 32 bits", "G,2147483648,0", "?,arguments"},
      {"no LED 2", "L,2,1", "?,arguments"},
      {"no A/D channel 6", "I,6", "?,arguments"},
      {"turret message without text", "T,1", "?,arguments"},
      {"overlong line", overlong.c_str(), "?,overlong"},
  };
  for (const CLineCase& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(Exchange(std::string(c.Line) + "\n"), c.Reply);
  }
  EXPECT_EQ(Exchange("E\n"), "e,7,8");
  Robot.Stop();
  EXPECT_EQ(std::memcmp(&before, &Robot.Registers(), sizeof before), 0);
  EXPECT_EQ(Robot.Loop().Counts().Errors.load(), std::size(cases));
}

TEST_F(ServedLine, AcceptsLineFeedAndCarriageReturnLineFeedEnds) {
  Connect();
  EXPECT_EQ(Exchange("D,3,4\r\n"), "d");
  EXPECT_EQ(Exchange("E\r\n"), "e,3,4");
  EXPECT_EQ(Exchange("E\n"), "e,3,4");
  // Several lines at once are answered in order.
  EXPECT_EQ(Exchange("D,5,6\nE\n"), "d");
  char reply[64];
  ASSERT_TRUE(K.ReadReply(reply, sizeof reply));
  EXPECT_STREQ(reply, "e,5,6");
  // A line just within the limit is a line; one byte more is overlong.
  const std::string longest = "T,1," + std::string(CRobotProtocol::kMaxLine - 4, 'x');
  EXPECT_EQ(Exchange(longest + "\n"), "?,unavailable");
  EXPECT_EQ(Exchange(longest + "x\n"), "?,overlong");
}

// In the world the wheels move the counters: forward while driving, still
// after D,0,0; a speed above the profile's maximum is cut to it.
TEST_F(ServedWorldLine, PositionCountersFollowTheWheels) {
  Connect();
  ASSERT_TRUE(K.SetPositionCounter(0, 0));
  ASSERT_TRUE(K.SetSpeed(20, 20));
  std::int32_t left = 0, right = 0;
  ASSERT_TRUE(WaitForCounters([](int l, int r) { return l >= 200 && r >= 200; }, left, right))
      << left << ", " << right;
  EXPECT_EQ(left, right);  // straight ahead
  ASSERT_TRUE(K.SetSpeed(0, 0));
  std::int32_t l1 = 0, r1 = 0, l2 = 0, r2 = 0;
  ASSERT_TRUE(K.ReadPosition(&l1, &r1));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  ASSERT_TRUE(K.ReadPosition(&l2, &r2));
  EXPECT_EQ(l1, l2);
  EXPECT_EQ(r1, r2);

  ASSERT_TRUE(K.ConfigureSpeedProfile(10, 5, 10, 5));
  ASSERT_TRUE(K.SetSpeed(20, -20));
  ASSERT_TRUE(WaitForCounters([&](int l, int r) { return l > l2 && r < r2; }, left, right));
  std::int32_t sl = 0, sr = 0;
  ASSERT_TRUE(K.ReadSpeed(&sl, &sr));
  EXPECT_EQ(sl, 10);   // cut to the maximum
  EXPECT_EQ(sr, -20);  // a negative speed passes unchanged
  std::int32_t s[6] = {};
  ASSERT_TRUE(K.ReadMotionStatus(&s[0], &s[1], &s[2], &s[3], &s[4], &s[5]));
  EXPECT_EQ(s[0], 1);
  EXPECT_EQ(s[3], 1);
}

// A position target is driven to and held: the counters stop on it.
TEST_F(ServedWorldLine, PositionTargetIsReachedAndHeld) {
  Connect();
  ASSERT_TRUE(K.SetPositionCounter(0, 0));
  ASSERT_TRUE(K.SetPositionTarget(300, 150));
  std::int32_t left = 0, right = 0;
  ASSERT_TRUE(WaitForCounters([](int l, int r) { return l == 300 && r == 150; }, left, right))
      << left << ", " << right;
  std::int32_t sl = -1, sr = -1;
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  ASSERT_TRUE(K.ReadSpeed(&sl, &sr));
  EXPECT_EQ(sl, 0);
  EXPECT_EQ(sr, 0);
}

// With the world's khepera model, N answers the model's readings of the true
// distances: a client sees calibrated counts.
TEST(ServedModel, NAnswersTheWorldsSensorModel) {
  CWorld world;
  std::string error;
  ASSERT_TRUE(LoadWorldFromBuffer(R"({"robot": {"proximity": "khepera"},
    "arena": {"walled": false}, "robots": [{"start": [0, 0]}],
    "boxes": [{"center": [0.3, 0.9], "size": [4, 1]}]})",
                                  "w.json", world, error))
      << error;
  CServedRobot robot(world);
  robot.Start();
  CSerialPort port;
  ASSERT_TRUE(port.OpenDevice(robot.Link().c_str(), 9600));
  CKhepera k;
  k.SetPort(&port);
  // Until the first tick has filled the registers.
  std::int32_t prox[8] = {};
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (std::chrono::steady_clock::now() < deadline) {
    ASSERT_TRUE(k.ReadProximity(prox));
    if (std::any_of(std::begin(prox), std::end(prox), [](std::int32_t v) { return v > 0; })) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  robot.Stop();  // the robot stands still: its true distances are those it read
  const CSensorReality* model = robot.Sim()->Reality();
  ASSERT_NE(model, nullptr);
  int seen = 0;
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(prox[i], model->ModelReading(model->TrueDistances(0)[i])) << "sensor " << i;
    seen += prox[i] > 0 ? 1 : 0;
  }
  EXPECT_GE(seen, 2);
}
