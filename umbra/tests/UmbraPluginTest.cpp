// DLL_Umbra as the host meets it: loaded with dlopen, driven through the
// interface with records laid out as the host lays them.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>

#include "KheperaSimulator.h"
#include "MotionStep.h"
#include "PluginKit.h"

namespace {

// Element 0 is the move along world X, 2 the move along z and 4 the turn.
const PoseChange6 kNoMotion = {0.0, 0.0, 0.0, 0.0, 0.0, 0.0};

// One loaded library serves the whole suite, and each test makes its own robots from it.
// SetUpTestSuite only opens it; SetUp asserts the result, so a failed load fails each test with
// the loader's message before anything is called in the library.
class UmbraPlugin : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    Library = new CPluginLibrary;
    Library->Open(PluginPath("DLL_Umbra"));
  }
  static void TearDownTestSuite() {
    delete Library;
    Library = nullptr;
  }
  void SetUp() override { ASSERT_TRUE(Library->IsOpen()) << Library->Error(); }

  // A new object from the library with the host's records lent to it.
  static std::unique_ptr<CPluginRobot> NewRobot(int sensorCount = 8) {
    return std::make_unique<CPluginRobot>(Library->Create(), sensorCount);
  }
  // The library's object is a CKheperaSimulator built from the same sources:
  // its registers can be read and its command set used for set-up.
  static CKheperaSimulator& Inside(const CPluginRobot& robot) {
    // The cast is unchecked: it holds only while the library and this test are built with the same
    // class layout.
    return *static_cast<CKheperaSimulator*>(robot.Get());
  }

  static CPluginLibrary* Library;
};

CPluginLibrary* UmbraPlugin::Library = nullptr;

// The reference result, worked out by MoveRobot in the test itself with one maximum for both
// wheels and, by default, a heading of 0. The tests compare it without a tolerance, so Step has to
// arrive at exactly the same numbers.
PoseChange6 Expected(int left, int right, int max, double dt,
                     motion::CBodyAngles angles = {0.0, 0.0, 0.0}) {
  return motion::MoveRobot(left, right, max, max, dt, angles);
}

}  // namespace

TEST_F(UmbraPlugin, IdentityAndANewObjectsOutputs) {
  auto robot = NewRobot();
  ASSERT_TRUE(robot->IsValid());
  EXPECT_STREQ((*robot)->GetName(), "UMBRAM");
  EXPECT_STREQ((*robot)->GetVersion(), "1.0");
  EXPECT_STREQ((*robot)->GetAuthor(), "QVL-MARBECK");
  EXPECT_STREQ((*robot)->GetDescription(), "Khepera Simulator");
  EXPECT_EQ((*robot)->GetStatus(), 0);
  EXPECT_EQ(robot->Outputs(), kNoMotion);
}

TEST_F(UmbraPlugin, OnlyGetTrivaneInterfaceIsExported) {
  std::vector<std::string> symbols;
  std::string error;
  ASSERT_TRUE(DefinedDynamicSymbols(Library->Path(), symbols, error)) << error;
  EXPECT_EQ(OwnSymbols(symbols), std::vector<std::string>{"GetTrivaneInterface"});
}

TEST_F(UmbraPlugin, TakesUpNoneOfTheHostsVariables) {
  // It draws no random numbers and reads no clock.
  CConfigVariables env({{"TRIVANE_SEED", "3"}, {"TRIVANE_CLOCK", "simulated"}});
  auto robot = NewRobot();
  EXPECT_EQ(CConfigVariables::Accepted(), "");
}

TEST_F(UmbraPlugin, TwoObjectsShareNothing) {
  auto a = NewRobot();
  auto b = NewRobot();
  // Only a is stepped at first, so whatever appears in b before its own step would have come
  // through something shared.
  ASSERT_NE(a->Get(), b->Get());
  a->SetDistance(1, 0.5);
  a->Step(10);
  EXPECT_EQ(b->Outputs(), kNoMotion);
  EXPECT_EQ(Inside(*b).GetRegisters().Proximity[1], 0);
  EXPECT_EQ(Inside(*b).GetRegisters().Mode, MODE_PROFILE);
  EXPECT_NE(Inside(*a).GetCommands().GetBehaviourState(),
            Inside(*b).GetCommands().GetBehaviourState());
  // With sensor 1 at 0.5 only a slows its right wheel, to 35; b has nothing in range and drives
  // both at 50.
  b->Step(10);
  EXPECT_EQ(Inside(*a).GetRegisters().Speed[1], 35);
  EXPECT_EQ(Inside(*b).GetRegisters().Speed[1], 50);
}

TEST_F(UmbraPlugin, StepDrivesTheBehaviour) {
  struct Case {
    const char* name;
    int sensor;  // -1: nothing in range
    double distance;
    int ms;
    int left, right;
    // Sign expected of the turn d[4]: -1 to the right, 1 to the left, 0 straight on.
    double turnSign;
  };
  const Case cases[] = {
      {"nothing in range", -1, 0.0, 10, 50, 50, 0.0},
      {"sensor 1 at 0.5 curves right", 1, 0.5, 10, 50, 35, -1.0},
      {"sensor 4 at 0.5 curves left", 4, 0.5, 10, 35, 50, 1.0},
      {"sensor 1 touching spins right", 1, 0.0, 10, 50, -49, -1.0},
      {"other sensors don't steer", 6, 0.1, 10, 50, 50, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto robot = NewRobot();
    if (c.sensor >= 0) robot->SetDistance(c.sensor, c.distance);
    const PoseChange6 d = robot->Step(c.ms);
    EXPECT_EQ(Inside(*robot).GetRegisters().Speed[0], c.left);
    EXPECT_EQ(Inside(*robot).GetRegisters().Speed[1], c.right);
    EXPECT_EQ(d, Expected(c.left, c.right, 60, c.ms * 0.001));
    // copysign alone gives 1 or -1 even for a turn of zero; the second factor is 0 then and 1
    // otherwise. A turn of -0.2 gives -1 x 1 = -1, no turn gives 0.
    EXPECT_EQ(std::copysign(1.0, d[4]) * (d[4] != 0.0), c.turnSign);
    // Read twice, the same values.
    EXPECT_EQ(robot->Outputs(), d);
  }
}

TEST_F(UmbraPlugin, StraightTickMovesExactlyTheExpectedDistance) {
  auto robot = NewRobot();
  const PoseChange6 d = robot->Step(10);
  // Speed 50 at a maximum of 60 for 0.01 s: 0.005 x 25 / 60 = 1 / 480. The exact comparison also
  // fixes the order of the operations, while the one below checks the formula against the plain
  // fraction, with room for rounding.
  EXPECT_EQ(d[2], 0.5 * 0.01 * (50 * 0.5 / 60));
  EXPECT_NEAR(d[2], 1.0 / 480.0, 1e-18);
  for (int i : {0, 1, 3, 4, 5}) EXPECT_EQ(d[i], 0.0) << i;
  // The body started at z = 0, so after one tick its z is the reported change itself.
  EXPECT_EQ(robot->Body().z, d[2]);
}

TEST_F(UmbraPlugin, StepOfNoTimeMovesNothing) {
  auto robot = NewRobot();
  // An obstacle and a tilted pose are set so that any time that slipped in would show as movement
  // or turn.
  robot->SetDistance(1, 0.3);
  robot->SetPose({1.0, 2.0, 3.0, 10.0, 20.0, 30.0});
  for (double v : robot->Step(0)) EXPECT_EQ(v, 0.0);
  EXPECT_EQ(robot->Body().x, 1.0);
}

TEST_F(UmbraPlugin, LoweredMaximumSpeedCutsOnlyFromAbove) {
  struct Case {
    const char* name;
    double sensor1;
    int left, right;
  };
  // The behaviour asks for 50 and 50, and both are cut to 30. With sensor 1 at 1023 it asks for
  // -49 on the right, which stays although it is larger in size than the maximum.
  const Case cases[] = {{"nothing in range", kNoObstacle, 30, 30},
                        {"sensor 1 at 1023", 0.1, 30, -49}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto robot = NewRobot();
    // Replaces the maximum of 60 that a new object starts with; the tick below must not set it
    // back.
    EXPECT_TRUE(Inside(*robot).GetCommands().ConfigureSpeedProfile(30, 10, 30, 10));
    robot->SetDistance(1, c.sensor1);
    const PoseChange6 d = robot->Step(10);
    std::int32_t left = 0, right = 0;
    EXPECT_TRUE(Inside(*robot).GetCommands().ReadSpeed(&left, &right));
    EXPECT_EQ(left, c.left);
    EXPECT_EQ(right, c.right);
    // The maximum also scales the movement, so 30 is passed here and not 60.
    EXPECT_EQ(d, Expected(c.left, c.right, 30, 0.01));
  }
}

TEST_F(UmbraPlugin, EveryStepDrivesInSpeedMode) {
  // A position target set beforehand is overtaken by the behaviour's SetSpeed.
  auto robot = NewRobot();
  Inside(*robot).GetCommands().SetPositionTarget(100, 50);
  const PoseChange6 d = robot->Step(10);
  EXPECT_EQ(Inside(*robot).GetRegisters().Mode, MODE_SPEED);
  EXPECT_EQ(d, Expected(50, 50, 60, 0.01));
}

TEST_F(UmbraPlugin, StepMeetingAnotherModeDrivesByIt) {
  // The library's own Step meets a mode other than MODE_SPEED only when the
  // behaviour cannot read its sensors: with the command set unbound it sets no
  // speeds, and the mode of the last command stays in the block.
  using Setup = std::function<void(CRegisterKhepera&)>;
  struct Case {
    const char* name;
    Setup setup;
    std::int32_t mode, left, right;
    bool moves;
  };
  auto position = [](std::int32_t tl, std::int32_t tr, std::int32_t cl, std::int32_t cr) {
    // Captures by value, because the returned function runs after position() has ended. The target
    // is set last: the mode of the last command stays in the block, and the other order would
    // leave MODE_COUNTER, which doesn't move the robot.
    return Setup([=](CRegisterKhepera& k) {
      k.SetPositionCounter(cl, cr);
      k.SetPositionTarget(tl, tr);
    });
  };
  const Case cases[] = {
      {"position ahead", position(100, 50, 0, 0), MODE_POSITION, 60, 30, true},
      {"position back-left", position(-30, 90, 0, 0), MODE_POSITION, -20, 60, true},
      {"position tie goes right", position(7, -7, 0, 0), MODE_POSITION, 60, -60, true},
      {"position truncated", position(1, -7, 0, 0), MODE_POSITION, 8, -60, true},
      {"position reached", position(5, 6, 5, 6), MODE_POSITION, 0, 0, true},
      {"counter", [](CRegisterKhepera& k) { k.SetPositionCounter(3, 4); }, MODE_COUNTER, 50, 50,
       false},
      {"profile", [](CRegisterKhepera& k) { k.ConfigureSpeedProfile(60, 10, 60, 10); },
       MODE_PROFILE, 50, 50, false},
      {"led", [](CRegisterKhepera& k) { k.SetLed(1, 1); }, MODE_LED, 50, 50, false},
  };
  // A heading other than 0 brings the rotation into the comparison.
  const motion::CBodyAngles angles{0.0, 30.0, 0.0};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto robot = NewRobot();
    robot->SetPose({0.0, 0.0, 0.0, angles.X, angles.Y, angles.Z});
    robot->Step(10);  // a tick that moved: speeds (50, 50)
    // The outputs must hold a movement beforehand, or a case expecting kNoMotion would pass on
    // values that were never written.
    ASSERT_NE(robot->Outputs(), kNoMotion);
    CKheperaSimulator& inside = Inside(*robot);
    // The set-up comes before the unbinding, since a command set without registers refuses its
    // commands.
    c.setup(inside.GetCommands());
    inside.GetCommands().SetRegisters(nullptr);
    for (int tick = 0; tick < 2; ++tick) {
      SCOPED_TRACE(tick);
      // The tick before has moved and perhaps turned the body; putting the pose back gives both
      // ticks the same angles.
      robot->SetPose({0.0, 0.0, 0.0, angles.X, angles.Y, angles.Z});
      const PoseChange6 d = robot->Step(10);
      EXPECT_EQ(inside.GetRegisters().Mode, c.mode);
      // In position mode these are the speeds of the position rule: for targets 100 and 50 the
      // left wheel gets 60 and the right 60 x 50 / 100 = 30. The modes that don't move keep the 50
      // and 50 of the first tick.
      EXPECT_EQ(inside.GetRegisters().Speed[0], c.left);
      EXPECT_EQ(inside.GetRegisters().Speed[1], c.right);
      // The counters don't advance, so every tick drives the same way.
      EXPECT_EQ(d, c.moves ? motion::MoveRobot(c.left, c.right, 60, 60, 0.01, angles) : kNoMotion);
    }
    // Binds the object's own block again, so it is destroyed as it was built.
    inside.GetCommands().SetRegisters(&inside.GetRegisters());
  }
}

TEST_F(UmbraPlugin, HeadingOf90DegreesMovesAlongWorldX) {
  auto robot = NewRobot();
  robot->SetPose({0.0, 0.0, 0.0, 0.0, 90.0, 0.0});
  const PoseChange6 d = robot->Step(10);
  const double forward = 0.5 * 0.01 * (50 * 0.5 / 60);
  EXPECT_EQ(d[0], forward);
  EXPECT_EQ(d[1], 0.0);
  EXPECT_GT(d[2], 0.0);
  // The cosine of 90 degrees in double precision is about 6e-17, not 0, so a trace of the forward
  // distance remains along z. The bound lets that through and nothing larger.
  EXPECT_LT(d[2], 1e-16 * forward);
  EXPECT_EQ(d[4], 0.0);
}

TEST_F(UmbraPlugin, CallsWithoutEffectChangeNothing) {
  auto robot = NewRobot();
  robot->SetDistance(4, 0.6);
  robot->Step(10);
  const PoseChange6 before = robot->Outputs();
  // A copy, because a reference to the live block would be compared with itself below.
  const CRegisterBlock registers = Inside(*robot).GetRegisters();
  (*robot)->ShowPanel();
  (*robot)->ShowPanel();
  (*robot)->Reserved1();
  (*robot)->Reserved2();
  (*robot)->SetParameter(12345);
  EXPECT_EQ(robot->Outputs(), before);
  EXPECT_EQ(std::memcmp(&registers, &Inside(*robot).GetRegisters(), sizeof registers), 0);
  EXPECT_EQ((*robot)->GetStatus(), 0);
}

TEST_F(UmbraPlugin, SensorCountIsNotReliedOn) {
  // Sensors 4 and 7 lie beyond the stated counts of 0 and 3, yet they must be read: the left wheel
  // slows to 35 and sensor 7 reads 1023 whatever the count.
  for (int count : {0, 3, 8, 100}) {
    SCOPED_TRACE(count);
    auto robot = NewRobot(count);
    robot->SetDistance(7, 0.2);
    robot->SetDistance(4, 0.5);
    EXPECT_EQ(robot->Step(10), Expected(35, 50, 60, 0.01));
    EXPECT_EQ(Inside(*robot).GetRegisters().Proximity[7], 1023);
  }
}

TEST_F(UmbraPlugin, LibraryAndInProcessObjectAgreeOverALongRun) {
  auto loaded = NewRobot();
  CPluginRobot local(new CKheperaSimulator);
  for (int tick = 0; tick < 500; ++tick) {
    // 37 and 900 have no common factor, so no distance repeats within the 500 ticks. It stays
    // between 0.15 and 1.049 while sensor 4 gets the rest of 1.2, so the nearer obstacle changes
    // sides during the run.
    const double d = 0.15 + 0.001 * ((tick * 37) % 900);
    for (CPluginRobot* r : {loaded.get(), &local}) {
      r->SetDistance(1, d);
      r->SetDistance(4, 1.2 - d);
      r->SetLight(tick % 8, d);
    }
    // Tick lengths run from 10 to 16 ms. The first difference ends the test, because later ticks
    // build on the poses before them.
    ASSERT_EQ(loaded->Step(10 + tick % 7), local.Step(10 + tick % 7)) << tick;
  }
  const BodyRecord& a = loaded->Body();
  const BodyRecord& b = local.Body();
  EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0);
  // Makes sure the equal records come from robots that really turned.
  EXPECT_NE(a.rotY, 0.0);
}

TEST_F(UmbraPlugin, FiniteInputsGiveFinitePoseChanges) {
  const double big = std::numeric_limits<double>::max();
  struct Case {
    const char* name;
    double distance, light;
    BodyRecord pose;
    int ms;
    std::int32_t maxLeft, maxRight;
  };
  const Case cases[] = {
      {"touching everything", 0.0, 0.5, {0, 0, 0, 0, 0, 0}, 10, 60, 60},
      {"negative zero distance", -0.0, 0.0, {0, 0, 0, 0, 0, 0}, 10, 60, 60},
      {"tiny distance", 1e-300, 0.0, {0, 0, 0, 0, 0, 0}, 10, 60, 60},
      {"largest distance and light", big, big, {0, 0, 0, 0, 0, 0}, 10, 60, 60},
      {"negative largest", -big, -big, {0, 0, 0, 0, 0, 0}, 10, 60, 60},
      {"huge pose", 0.5, 1.0, {big, -big, big, 1e308, -1.7e308, 1.7e308}, 10, 60, 60},
      {"longest tick", 0.3, 0.0, {0, 0, 0, 45, 45, 45}, INT_MAX, 60, 60},
      {"most negative tick", 0.3, 0.0, {0, 0, 0, 45, 45, 45}, INT_MIN, 60, 60},
      {"maximum of one", 0.0, 0.0, {0, 0, 0, 0, 0, 0}, INT_MAX, 1, 1},
      {"maximum of zero", 0.5, 0.0, {0, 0, 0, 0, 0, 0}, 10, 0, 0},
      {"one maximum zero", 0.5, 0.0, {0, 0, 0, 0, 0, 0}, 10, 60, 0},
      {"negative maxima: a finite move", 0.5, 0.0, {0, 0, 0, 0, 0, 0}, 10, -60, INT_MIN},
      {"largest maxima", 0.0, 0.0, {0, 0, 0, 0, 0, 0}, 10, INT_MAX, INT_MAX},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto robot = NewRobot();
    Inside(*robot).GetCommands().ConfigureSpeedProfile(c.maxLeft, 10, c.maxRight, 10);
    robot->SetAllDistances(c.distance);
    // Must follow SetAllDistances, which would overwrite it.
    robot->SetDistance(4, 1000000.0);  // so the two wheels differ
    for (int i = 0; i < 8; ++i) robot->SetLight(i, c.light);
    robot->SetPose(c.pose);
    for (int tick = 0; tick < 3; ++tick) {
      (*robot)->Step(c.ms);
      for (double v : robot->Outputs()) EXPECT_TRUE(std::isfinite(v)) << v;
    }
    // A wheel's speed is divided by its maximum, so a maximum of 0 has no usable quotient. One
    // such wheel is enough for the robot to report no motion at all, not just a finite one.
    if (c.maxLeft == 0 || c.maxRight == 0) {
      EXPECT_EQ(robot->Outputs(), kNoMotion);
    }
  }
}
