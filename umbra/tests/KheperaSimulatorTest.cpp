// The simulator object built in-process from the plug-in's sources, so that
// tests can reach the parts a Step goes through.
#include <gtest/gtest.h>

#include <cmath>

#include "KheperaSimulator.h"
#include "MotionStep.h"
#include "PluginKit.h"
#include "SensorModel.h"

namespace {

// Gives each test a fresh simulator under the behaviour controller, reachable both directly
// through Sim and as a host would use it through Robot.
class UmbraSimulator : public testing::Test {
 protected:
  UmbraSimulator() : Sim(new CKheperaSimulator), Robot(Sim) {}

  CRegisterBlock& R() { return Sim->GetRegisters(); }
  PoseChange6 Pose() { return Robot.Outputs(); }

  // Declared before Robot, whose initialiser uses it; members are built in declaration order.
  CKheperaSimulator* Sim;
  CPluginRobot Robot;  // lends the records; releases the object
};

const PoseChange6 kNoMotion = {0.0, 0.0, 0.0, 0.0, 0.0, 0.0};

// The reference answer comes from the plain motion functions. Tests compare it with exact
// equality, so the simulator's cached path must give the same doubles, not just close ones.
PoseChange6 Expected(int left, int right, int maxLeft, int maxRight, double dt,
                     motion::CBodyAngles angles = {0.0, 0.0, 0.0}) {
  return motion::MoveRobot(left, right, maxLeft, maxRight, dt, angles);
}

}  // namespace

// Maxima of 60 in place of the reset's 127, and MODE_PROFILE in place of MODE_SPEED, show that
// BehaviourInit ran on the bound registers. MotionStatus still holds its reset value.
TEST_F(UmbraSimulator, ConstructionInitialisesTheBehaviour) {
  EXPECT_EQ(R().MaxSpeed[0], 60);
  EXPECT_EQ(R().MaxSpeed[1], 60);
  EXPECT_EQ(R().Acceleration[0], 10);
  EXPECT_EQ(R().Acceleration[1], 10);
  EXPECT_EQ(R().Mode, MODE_PROFILE);
  EXPECT_EQ(R().MotionStatus[0], 1);
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(R().Proximity[i], 0);
    EXPECT_EQ(R().Ambient[i], 0);
  }
  EXPECT_EQ(Sim->GetTickLength(), 0.01);
  EXPECT_EQ(Sim->GetCommands().GetRegisters(), &Sim->GetRegisters());
  ASSERT_NE(Sim->GetCommands().GetBehaviourState(), nullptr);
  EXPECT_EQ(*Sim->GetCommands().GetBehaviourState(), 0);
  EXPECT_EQ(Pose(), kNoMotion);
}

TEST_F(UmbraSimulator, SensorRecordsBecomeRegistersInSensorOrder) {
  const double distances[8] = {0.0, 0.2, 0.25, 0.3, 0.5, 0.7, 0.9, 1000000.0};
  // The readings follow 50 / (d x d) - 50, truncated and held to 0 to 1023: 0.5 gives 200 - 50 =
  // 150, 0.2 gives 1200 and is cut to 1023, and the far distance gives just under -50 and is
  // raised to 0.
  const int proximity[8] = {1023, 1023, 750, 505, 150, 52, 11, 0};
  const double lights[8] = {0.5, 1.5, -0.5, 0.0009, -0.0009, 0.0, 1.0, 2.0};
  // Light x 1024, truncated toward zero, with no floor at 0: -0.5 gives -512, while 0.0009 and
  // -0.0009 come to about 0.92 either side of 0 and both give 0.
  const int ambient[8] = {512, 1536, -512, 0, 0, 0, 1024, 2048};
  for (int i = 0; i < 8; ++i) {
    Robot.SetDistance(i, distances[i]);
    Robot.SetLight(i, lights[i]);
  }
  Sim->UpdateSensorRegisters();
  for (int i = 0; i < 8; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(R().Proximity[i], proximity[i]);
    EXPECT_EQ(R().Ambient[i], ambient[i]);
  }
}

TEST_F(UmbraSimulator, RegistersReadAsTheSensorModelAtItsEdges) {
  // Around the proximity's clamps and the ambient's int range, and values
  // that are not numbers, in every sensor slot: eight at a time.
  const double big = 2147483648.0 / 1024.0, low = -2147483649.0 / 1024.0;
  // 1.0e-200 squared underflows to 0, so its quotient is infinite and meets the ceiling. sqrt(50 /
  // 1073) is where the formula reaches 1023, and the neighbours of 1.0 lie on either side of where
  // it crosses 0.
  const double distances[] = {0.0,
                              -0.0,
                              1.0e-200,
                              std::nan(""),
                              INFINITY,
                              -INFINITY,
                              0.2210,
                              0.2212,
                              std::sqrt(50.0 / 1073.0),
                              1.0,
                              std::nextafter(1.0, 2.0),
                              std::nextafter(1.0, 0.0),
                              -0.5,
                              1.0e300,
                              0.7,
                              1000000.0};
  // Times 1024, big is 2^31, one more than the largest int, and low is -2147483649, one less than
  // the smallest. Their neighbours toward 0 still truncate to a value that fits.
  const double lights[] = {std::nan(""),
                           INFINITY,
                           -INFINITY,
                           big,
                           std::nextafter(big, 0.0),
                           -big,
                           low,
                           std::nextafter(low, 0.0),
                           std::nextafter(low, -INFINITY),
                           1.0e300,
                           -1.0e300,
                           0.9999,
                           -0.3,
                           -0.0,
                           0.0009,
                           -0.0009};
  for (int round = 0; round < 2; ++round) {
    for (int i = 0; i < 8; ++i) {
      Robot.SetDistance(i, distances[round * 8 + i]);
      Robot.SetLight(i, lights[round * 8 + i]);
    }
    Sim->UpdateSensorRegisters();
    for (int i = 0; i < 8; ++i) {
      SCOPED_TRACE(round * 8 + i);
      // Where the simulator uses its two-at-a-time path, this holds it to the one-value functions,
      // slot by slot.
      EXPECT_EQ(R().Proximity[i], motion::ProximityReading(distances[round * 8 + i]));
      EXPECT_EQ(R().Ambient[i], motion::AmbientReading(lights[round * 8 + i]));
    }
  }
  // The edges as the model gives them.
  EXPECT_EQ(motion::ProximityReading(std::nan("")), 1023);
  // The distance is squared, so minus infinity reads as infinitely far away.
  EXPECT_EQ(motion::ProximityReading(-INFINITY), 0);
  EXPECT_EQ(motion::AmbientReading(big), INT32_MAX);
  EXPECT_EQ(motion::AmbientReading(std::nextafter(big, 0.0)), INT32_MAX);
  EXPECT_EQ(motion::AmbientReading(std::nextafter(low, 0.0)), INT32_MIN);
  EXPECT_EQ(motion::AmbientReading(-INFINITY), INT32_MIN);
  EXPECT_EQ(motion::AmbientReading(std::nan("")), 0);
}

TEST_F(UmbraSimulator, WheelSpeedsChosenByMode) {
  struct Case {
    const char* name;
    std::int32_t mode, speedLeft, speedRight, maxLeft, maxRight;
    std::int32_t targetLeft, targetRight;
    std::int32_t left, right;  // speeds driven and written back
    bool moves;
  };
  // The counters stay 0, so the targets are the distances to go. With -30 and 90 the right wheel
  // leads at 60 and the left gets (60 x -30) / 90 = -20. With 1 and -7 the right runs at -60 and
  // the left gets (-60 x 1) / -7 = 8.57, cut to 8. On the tie of 7 and -7 the right leads at -60,
  // which gives the left 60.
  const Case cases[] = {
      {"speed under the maximum", MODE_SPEED, 50, 35, 60, 60, 0, 0, 50, 35, true},
      {"speed cut to the maximum", MODE_SPEED, 50, 50, 30, 30, 0, 0, 30, 30, true},
      {"negative speed passes", MODE_SPEED, 50, -49, 30, 30, 0, 0, 30, -49, true},
      {"huge negative passes", MODE_SPEED, INT32_MIN, 10, 60, 60, 0, 0, INT32_MIN, 10, true},
      {"position ahead", MODE_POSITION, 0, 0, 60, 60, 100, 50, 60, 30, true},
      {"position back-left", MODE_POSITION, 0, 0, 60, 60, -30, 90, -20, 60, true},
      {"position tie", MODE_POSITION, 0, 0, 60, 60, 7, -7, 60, -60, true},
      {"position truncated", MODE_POSITION, 0, 0, 60, 60, 1, -7, 8, -60, true},
      {"position reached", MODE_POSITION, 9, 9, 60, 60, 0, 0, 0, 0, true},
      {"counter", MODE_COUNTER, 50, 50, 60, 60, 0, 0, 50, 50, false},
      {"profile", MODE_PROFILE, 50, 50, 60, 60, 0, 0, 50, 50, false},
      {"led", MODE_LED, 50, 50, 60, 60, 0, 0, 50, 50, false},
      {"unknown mode", 77, 50, 50, 60, 60, 0, 0, 50, 50, false},
  };
  Robot.SetPose({0.0, 0.0, 0.0, 0.0, 30.0, 0.0});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A previous tick that moved, so that a mode without motion must clear it.
    Sim->MoveRobot(60, 60);
    // If the pose change were already zero, the cases without motion would pass even when nothing
    // cleared it.
    ASSERT_NE(Pose(), kNoMotion);
    // Written straight into the registers, because a command would set Mode itself and none could
    // set 77.
    R().Mode = c.mode;
    R().Speed[0] = c.speedLeft;
    R().Speed[1] = c.speedRight;
    R().MaxSpeed[0] = c.maxLeft;
    R().MaxSpeed[1] = c.maxRight;
    R().PositionTarget[0] = c.targetLeft;
    R().PositionTarget[1] = c.targetRight;
    Sim->DriveByMode();
    EXPECT_EQ(R().Speed[0], c.left);
    EXPECT_EQ(R().Speed[1], c.right);
    EXPECT_EQ(R().Mode, c.mode);
    // The angle of 30 is the one given to SetPose, so a step that ignored the body's rotation
    // would not match. A reached position counts as moving: it goes through the motion step with
    // speeds of 0.
    EXPECT_EQ(Pose(), c.moves
                          ? Expected(c.left, c.right, c.maxLeft, c.maxRight, 0.01, {0.0, 30.0, 0.0})
                          : kNoMotion);
  }
}

TEST_F(UmbraSimulator, StepSetsTheTickAndKeepsTheNormalisedSpeeds) {
  Robot.SetDistance(1, 0.5);
  // The 0.5 at sensor 1 makes the behaviour choose 50 and 35 in this same step, the speeds
  // expected below.
  Robot.Step(20);
  EXPECT_EQ(Sim->GetTickLength(), 20 * 0.001);
  // Same order of operations as the simulator's formula, since the doubles are compared exactly.
  EXPECT_EQ(Sim->GetNormalisedSpeed()[0], (50 * 0.5) / 60);
  EXPECT_EQ(Sim->GetNormalisedSpeed()[1], (35 * 0.5) / 60);
  EXPECT_EQ(*Sim->GetCommands().GetBehaviourState(), 1);
  EXPECT_EQ(Pose(), Expected(50, 35, 60, 60, 0.02));
}

TEST_F(UmbraSimulator, MaximumSpeedOfZeroMovesNothing) {
  // One maximum of 0 is enough to stop both wheels: the right one keeps its 60, yet its normalised
  // speed is 0 as well. This avoids a division by 0.
  Sim->GetCommands().ConfigureSpeedProfile(0, 10, 60, 10);
  Robot.Step(10);
  EXPECT_EQ(Pose(), kNoMotion);
  EXPECT_EQ(Sim->GetNormalisedSpeed()[0], 0.0);
  EXPECT_EQ(Sim->GetNormalisedSpeed()[1], 0.0);
  EXPECT_EQ(R().Speed[0], 0);  // cut to the maximum all the same
}

TEST_F(UmbraSimulator, NegativeMaximumSpeedMovesByTheFormula) {
  // INT32_MIN is the extreme case; halving it as a double keeps the product from overflowing.
  const std::int32_t maxima[] = {-1, -60, INT32_MIN};
  for (std::int32_t m : maxima) {
    SCOPED_TRACE(m);
    // The expected motion below is worked out for angles of 0, so each round sets the pose back
    // first.
    Robot.SetPose({0.0, 0.0, 0.0, 0.0, 0.0, 0.0});
    Sim->GetCommands().ConfigureSpeedProfile(m, 10, 60, 10);
    Robot.Step(10);
    // Every speed is above the negative maximum, so it is cut to it: (m x 0.5) / m.
    EXPECT_EQ(R().Speed[0], m);
    EXPECT_EQ(Sim->GetNormalisedSpeed()[0], 0.5);
    EXPECT_EQ(Sim->GetNormalisedSpeed()[1], (R().Speed[1] * 0.5) / 60);
    const PoseChange6 want = motion::MoveBody(0.5, (R().Speed[1] * 0.5) / 60, {0.5, 0.01}, {});
    EXPECT_EQ(Pose(), want);
    for (double v : Pose()) EXPECT_TRUE(std::isfinite(v));
    EXPECT_NE(Pose(), kNoMotion);
  }
}

// Works on the bare object, because CPluginRobot would lend the records. Step needs both of them,
// so lending the sensors alone still gives no motion.
TEST(UmbraSimulatorRecords, StepBeforeTheRecordsAreLentMovesNothing) {
  CKheperaSimulator* sim = new CKheperaSimulator;
  sim->Step(10);
  EXPECT_EQ(sim->GetMoveZ(), 0.0);
  SensorRecord sensors[8] = {};
  sim->SetSensors(sensors, 8);
  sim->Step(10);  // still no body
  EXPECT_EQ(sim->GetMoveZ(), 0.0);
  EXPECT_EQ(sim->GetTurnY(), 0.0);
  // The destructor is private, so the object has to be freed through Release.
  sim->Release();
}

// A controller outside the object (a client on a serial line) sets the speeds
// between steps; the step only reads the sensors and drives by Mode.
TEST(UmbraSimulatorExternal, StartsFromResetAndDrivesTheSpeedsItIsGiven) {
  // With this controller the constructor skips BehaviourInit, so the reset values checked below
  // remain and there is no behaviour state.
  CKheperaSimulator* sim = new CKheperaSimulator(CKheperaSimulator::CONTROLLER_EXTERNAL);
  CPluginRobot robot(sim);
  CRegisterBlock& r = sim->GetRegisters();
  EXPECT_EQ(r.MaxSpeed[0], 127);
  EXPECT_EQ(r.Mode, MODE_SPEED);
  EXPECT_EQ(sim->GetCommands().GetBehaviourState(), nullptr);
  robot.SetAllDistances(1000000.0);
  robot.SetDistance(1, 0.5);  // the behaviour would slow the right wheel to 35
  ASSERT_TRUE(sim->GetCommands().SetSpeed(20, 20));
  robot.Step(10);
  // The sensors are still read in each step, although the reading leaves the given speeds of 20 as
  // they are.
  EXPECT_EQ(r.Proximity[1], 150);
  EXPECT_EQ(r.Speed[0], 20);
  EXPECT_EQ(r.Speed[1], 20);
  EXPECT_EQ(robot.Outputs(), Expected(20, 20, 127, 127, 0.01));
  ASSERT_TRUE(sim->GetCommands().SetSpeed(0, 0));
  // Mode is still MODE_SPEED, so the zero comes from a motion step at speeds of 0 and not from the
  // branch that clears the pose change.
  robot.Step(10);
  EXPECT_EQ(robot.Outputs(), kNoMotion);
}
