/*
 * Drives a robot object tick by tick with hand-set sensors, pose and clock, and checks its
 * movement, its network and the bookkeeping of runs and generations. A Step first moves with the
 * wheel speeds left by the tick before, then evaluates the network for the next ones; a tick that
 * ends a run instead outputs the negated pose and passes to the next member. The tests reach into
 * public fields to set up a state, and read results from the outputs, the population, the panel
 * record and the log files.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "GeneticRobot.h"
#include "MotionStep.h"
#include "Opaque.h"
#include "RecordingPanel.h"
#include "TempDir.h"

namespace {

// Divides the difference in wheel travel to give the turn in radians; half of it is the turning
// radius when one wheel stands still.
constexpr double kB = 0.45500001311302185;

// The robot is given the addresses of Sensors and Body, so a test changes what it sees by writing
// to these members between steps. TearDown releases the robot before they are destroyed.
class GeneticRobotTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(Dir.Path().empty());
    PanelRecord().Clear();
    for (SensorRecord& s : Sensors) s.distance = kNoObstacle;
    Robot = new CGeneticRobot(Clock);
    Robot->SetSensors(Sensors, 8);
    Robot->SetBody(&Body);
  }
  void TearDown() override {
    if (Robot != nullptr) Robot->Release();
  }
  // One host tick: Step, then the outputs added to the pose.
  void Tick(int ms) {
    // The six outputs are changes, not positions. They are added through a pointer to x, so the
    // order of d must match the order of the fields in BodyRecord: x, y, z, then the three
    // rotations.
    Robot->Step(ms);
    double* pose = &Body.x;
    const double d[6] = {Robot->GetMoveX(), Robot->GetMoveY(), Robot->GetMoveZ(),
                         Robot->GetTurnX(), Robot->GetTurnY(), Robot->GetTurnZ()};
    for (int i = 0; i < 6; ++i) pose[i] += d[i];
  }
  // Adding these outputs to the pose gives zero everywhere. Zero equals minus zero, so a robot
  // standing still at the origin would also pass; tests that expect false need a pose away from
  // it.
  bool ReturnedToStart(const BodyRecord& before) const {
    return Robot->GetMoveX() == -before.x && Robot->GetMoveY() == -before.y &&
           Robot->GetMoveZ() == -before.z && Robot->GetTurnX() == -before.rotX &&
           Robot->GetTurnY() == -before.rotY && Robot->GetTurnZ() == -before.rotZ;
  }
  // Looked up afresh on each call, because the index moves on when a run ends.
  CRobotIndividual* Current() { return Robot->Population.RobotMember(Robot->Population.Current); }

  CTempWorkingDir Dir;
  // The time at construction, which also names the CSV log 1000.csv.
  CFixedClock Clock{1000};
  SensorRecord Sensors[8] = {};
  BodyRecord Body = {};
  CGeneticRobot* Robot = nullptr;
};

TEST_F(GeneticRobotTest, ConstructionStartsTheFirstRunAndTheLog) {
  EXPECT_STREQ(Robot->GetName(), "Brutgarten");
  EXPECT_STREQ(Robot->GetVersion(), "1.0");
  EXPECT_STREQ(Robot->GetAuthor(), "Kolbrixen");
  EXPECT_STREQ(Robot->GetDescription(), "Roboter, mit Genetischem Lernalgorithmus.");
  EXPECT_EQ(Robot->GetStatus(), 0);
  EXPECT_EQ(Robot->LogName, "1000");
  EXPECT_EQ(Dir.Files(), std::vector<std::string>{"1000.csv"});
  EXPECT_EQ(ReadFile("1000.csv"), "\"Generation\",\"Average\",\"SDev\",\"Max\",\"sec\"\n");
  // With the left wheel at rest and the right one at 1, the first step is a turn, before any
  // network output is used.
  EXPECT_EQ(Robot->WheelSpeed[0], 0.0);
  EXPECT_EQ(Robot->WheelSpeed[1], 1.0);
  // 0 means that no generation has been timed yet; the first Step stores the clock's time here.
  EXPECT_EQ(Robot->GenerationStartTime, 0);
  EXPECT_TRUE(Robot->PingOnGeneration);
  EXPECT_FALSE(Robot->KillRequested);
  EXPECT_EQ(Robot->ControlPanel, nullptr);
  EXPECT_EQ(Robot->Population.Count, 20);
  EXPECT_EQ(Robot->Population.Net, &Robot->Net);
  EXPECT_EQ(Robot->Population.MaxRuntime, 1500);
  for (int i = 0; i < 41; ++i) {
    EXPECT_EQ(Robot->Net.Weights[i],
              Robot->Population.RobotMember(0)->GetWeightGenome()->GetGene(i));
  }
  // The object's generator is never seeded: member 0's genes are the first
  // draws from seed 1.
  CRandom seedOne;
  CWeightGenome expected(seedOne);
  ASSERT_TRUE(expected.Allocate(41));
  const unsigned char* first = Robot->Population.RobotMember(0)->GetWeightGenome()->Data;
  // 41 genes of four bytes. The match also shows that construction draws nothing from the
  // generator before member 0 is filled.
  EXPECT_EQ(std::vector<unsigned char>(first, first + 164),
            std::vector<unsigned char>(expected.Data, expected.Data + 164));
  const double outputs[6] = {Robot->GetMoveX(), Robot->GetMoveY(), Robot->GetMoveZ(),
                             Robot->GetTurnX(), Robot->GetTurnY(), Robot->GetTurnZ()};
  for (double v : outputs) EXPECT_EQ(v, 0.0);
}

TEST_F(GeneticRobotTest, FirstStepSwingsAroundTheLeftWheel) {
  Robot->Step(100);
  // 1.0 * 10 * 0.1 s is a travel of 1.0; divided by kB it gives about 2.198 radians, or 125.9
  // degrees.
  const double theta = ((Opaque(1.0) * 10.0) * (100 * 0.001)) / kB;
  const double radius = (1.0 / 2.0) * kB;
  EXPECT_EQ(Robot->GetMoveX(), (1.0 - std::cos(theta)) * radius);
  EXPECT_EQ(Robot->GetMoveY(), 0.0);
  EXPECT_EQ(Robot->GetMoveZ(), std::sin(theta) * radius);
  EXPECT_EQ(Robot->GetTurnX(), 0.0);
  EXPECT_EQ(Robot->GetTurnY(), theta * 57.29577951308232);
  EXPECT_EQ(Robot->GetTurnZ(), 0.0);
  EXPECT_NEAR(Robot->GetTurnY(), 125.9, 0.1);
  EXPECT_EQ(Robot->Population.Tick, 1);
  EXPECT_EQ(Robot->GenerationStartTime, 1000);
}

TEST_F(GeneticRobotTest, EqualSpeedsMoveStraightAhead) {
  Robot->WheelSpeed[0] = Robot->WheelSpeed[1] = 0.5;
  Robot->Step(100);
  // 0.5 * 10 * 0.1 s = 0.5.
  EXPECT_EQ(Robot->GetMoveZ(), 0.5);
  EXPECT_EQ(Robot->GetMoveX(), 0.0);
  EXPECT_EQ(Robot->GetTurnY(), 0.0);
  // Heading 90 degrees: the move goes along world x.
  Body.rotY = 90.0;
  // The step before replaced both speeds with network outputs, so they have to be set again.
  Robot->WheelSpeed[0] = Robot->WheelSpeed[1] = 0.5;
  Robot->Step(100);
  EXPECT_EQ(Robot->GetMoveX(), 0.5);
  // The cosine of 90 degrees in radians is not exactly 0 in floating point, hence a tolerance here
  // and an exact comparison for x.
  EXPECT_NEAR(Robot->GetMoveZ(), 0.0, 1e-15);
}

// One tick's surroundings and whether that tick should end the run. Distance is given to the one
// sensor named; the others see no obstacle.
struct CEndCase {
  const char* Name;
  int Sensor;
  double Distance;
  BodyRecord Pose;
  bool Kill;
  bool Ends;
};

TEST_F(GeneticRobotTest, RunEndsOnCollisionLeavingTheArenaOrKill) {
  const BodyRecord at = {1.0, 0.0, 2.0, 0.0, 30.0, 0.0};
  const CEndCase cases[] = {
      {"nothing", 0, kNoObstacle, at, false, false},
      {"distance 0.05 is no collision", 3, 0.05, at, false, false},
      {"distance below 0.05", 3, 0.049999999, at, false, true},
      {"distance 0 on the last sensor", 7, 0.0, at, false, true},
      {"x at 10.0 stays", 0, kNoObstacle, {10.0, 0.0, 0.0, 0.0, 0.0, 0.0}, false, false},
      {"x beyond 10.0", 0, kNoObstacle, {10.000001, 0.0, 0.0, 0.0, 45.0, 0.0}, false, true},
      {"z beyond -10.0", 0, kNoObstacle, {0.0, 0.0, -10.5, 5.0, 45.0, 6.0}, false, true},
      {"y beyond 10.0", 0, kNoObstacle, {0.0, 10.5, 0.0, 0.0, 0.0, 0.0}, false, true},
      {"kill", 0, kNoObstacle, at, true, true},
  };
  for (const CEndCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Robot->Release();
    // A new object per case, so that each starts at member 0 with no runs done and no ticks
    // recorded.
    Robot = new CGeneticRobot(Clock);
    Robot->SetSensors(Sensors, 8);
    Robot->SetBody(&Body);
    // Clears the short distance that the previous case left on its sensor.
    for (SensorRecord& s : Sensors) s.distance = kNoObstacle;
    Sensors[c.Sensor].distance = c.Distance;
    Body = c.Pose;
    Robot->KillRequested = c.Kill;
    Robot->Step(10);
    EXPECT_EQ(ReturnedToStart(c.Pose), c.Ends);
    EXPECT_EQ(Robot->Population.Current, c.Ends ? 1 : 0);
    EXPECT_EQ(Robot->Population.RobotMember(0)->RunsDone, c.Ends ? 1 : 0);
    // A tick that ends the run is not recorded and the counter starts again at 0; otherwise this
    // was the first recorded tick.
    EXPECT_EQ(Robot->Population.Tick, c.Ends ? 0 : 1);
    // The request is used up by the step, so it can't end the following run as well.
    EXPECT_FALSE(Robot->KillRequested);
    if (c.Ends) {
      // Nothing was recorded: the run scores 0.
      EXPECT_EQ(Robot->Population.RobotMember(0)->Fitness, 0.0);
    }
  }
}

TEST_F(GeneticRobotTest, ARunRecordsExactlyMaxRuntimeTicks) {
  // The limit is tested before recording: ticks 1 to 50 are recorded, and the 51st ends the run.
  Robot->Population.MaxRuntime = 50;
  const BodyRecord at = {1.0, 0.0, -2.0, 0.0, 10.0, 0.0};
  for (int t = 0; t < 50; ++t) {
    Body = at;
    Robot->Step(20);
    ASSERT_FALSE(ReturnedToStart(at)) << t;
  }
  EXPECT_EQ(Robot->Population.Tick, 50);
  // Each recorded tick adds 0.001 whatever its length: 50 ticks of 20 ms give 0.05, not 1.0.
  // Summing rounds, hence the tolerance.
  EXPECT_NEAR(Current()->TimeAlive, 0.05, 1e-12);
  Body = at;
  Robot->Step(20);
  EXPECT_TRUE(ReturnedToStart(at));
  // Current() is already member 1 here, so the finished member is fetched by its index.
  CRobotIndividual* first = Robot->Population.RobotMember(0);
  EXPECT_EQ(first->RunsDone, 1);
  EXPECT_NEAR(first->TimeAlive, 0.05, 1e-12);
}

TEST_F(GeneticRobotTest, TheFirstTickOfARunSeesTheOriginAndTheOldFeedback) {
  // Tick rather than Step, so that the robot has left the origin before it is sent back.
  Tick(10);
  Tick(10);
  const double last[2] = {Robot->WheelSpeed[0], Robot->WheelSpeed[1]};
  Robot->KillRequested = true;
  Tick(10);  // ends the run: no network evaluation, the robot goes home
  EXPECT_EQ(Body.x, 0.0);
  EXPECT_EQ(Body.z, 0.0);
  EXPECT_EQ(Body.rotY, 0.0);
  EXPECT_EQ(Robot->WheelSpeed[0], last[0]);
  // Slots 8 and 9, after the eight inputs, hold the outputs fed back to the network. They survive
  // the change of member.
  EXPECT_EQ(Robot->Net.Activations[8], last[0]);
  EXPECT_EQ(Robot->Net.Activations[9], last[1]);
  ASSERT_EQ(Robot->Population.Current, 1);

  // The next individual's first evaluation, by hand: its weights, the old outputs fed back.
  CRecurrentNet reference(8, 3, 2);
  for (int i = 0; i < 41; ++i) reference.Weights[i] = Current()->GetWeightGenome()->GetGene(i);
  reference.Activations[8] = last[0];
  reference.Activations[9] = last[1];
  // Sensors without an obstacle read 0, so only the feedback and the weights shape the result.
  const double inputs[8] = {};
  double expected[2];
  reference.Compute(inputs, expected);

  Robot->Step(10);
  // The motion of that tick still used the previous individual's speeds.
  const motion::PoseChange move = motion::MoveBody(last[0], last[1], {10.0, 10 * 0.001}, {0, 0, 0});
  EXPECT_EQ(Robot->GetMoveX(), move[0]);
  EXPECT_EQ(Robot->GetMoveZ(), move[2]);
  EXPECT_EQ(Robot->WheelSpeed[0], expected[0]);
  EXPECT_EQ(Robot->WheelSpeed[1], expected[1]);
  // The distance is measured from the pose at the start of the tick, which is still the origin.
  EXPECT_EQ(Current()->MaxDistance, 0.0);
  EXPECT_EQ(Current()->TimeAlive, 0.001);
  // The path grows by the size of the mean wheel speed, so driving backwards counts as well.
  const double speed = (expected[0] + expected[1]) / 2;
  EXPECT_EQ(Current()->PathSum, std::fabs(speed));
}

TEST_F(GeneticRobotTest, SensorDistancesBecomeProximityOver1024) {
  // Only input 2 matters: weight input 2 -> hidden 0, hidden 0 -> output 0.
  for (int i = 0; i < 41; ++i) Robot->Net.Weights[i] = 0.0;
  Robot->Net.Weights[2] = 1.0;
  // Eight inputs and two fed-back outputs into three hidden units take weights 0 to 29; the output
  // weights start at 30.
  Robot->Net.Weights[30] = 1.0;
  Sensors[2].distance = 0.5;  // reading 150
  Sensors[2].light = 99.0;    // not used
  Robot->Step(10);
  // 150 / 1024 is about 0.1465; tanh in the hidden unit gives 0.1454 and in the output unit
  // 0.1444.
  EXPECT_EQ(Robot->WheelSpeed[0], std::tanh(std::tanh(Opaque(150 * 0.0009765625))));
  EXPECT_EQ(Robot->WheelSpeed[1], 0.0);
}

TEST_F(GeneticRobotTest, AGenerationReportsOnceAndWritesItsRow) {
  int dummy = 0;
  // Only a non-null pointer is needed to make the robot report to a panel; the recording functions
  // take the place of a real window.
  Robot->ControlPanel = reinterpret_cast<CControlPanelDlg*>(&dummy);
  // Tells the recorder which file to count lines in when the beep comes.
  PanelRecord().CsvPath = "1000.csv";
  Clock.Set(1010);
  for (int run = 0; run < 20; ++run) {
    // The generation's time starts at 1010 with its first step and ends in the twentieth run at
    // 1052, which gives the 42 in the row.
    if (run == 19) Clock.Set(1052);
    Tick(10);  // one recorded tick
    Robot->KillRequested = true;
    Tick(10);
  }
  EXPECT_EQ(Robot->Population.Generation, 1);
  EXPECT_EQ(PanelRecord().Count("progress"), 20);
  EXPECT_EQ(PanelRecord().Count("statistics"), 1);
  EXPECT_EQ(PanelRecord().Count("beep"), 1);
  ASSERT_GE(PanelRecord().Events.size(), 3u);
  const std::vector<std::string> tail(PanelRecord().Events.end() - 3, PanelRecord().Events.end());
  EXPECT_EQ(tail, (std::vector<std::string>{"progress", "statistics", "beep"}));
  EXPECT_EQ(PanelRecord().CsvLinesAtBeep, std::vector<std::size_t>{1});  // row comes after
  const std::vector<std::string> csv = ReadLines("1000.csv");
  ASSERT_EQ(csv.size(), 2u);
  char row[200];
  std::snprintf(row, sizeof row, "1, %f, %f, %f, 42 ", Robot->Population.Average,
                Robot->Population.SDev, Robot->Population.Max);
  EXPECT_EQ(csv[1], row);
  // 20 fitness values and the separator line.
  EXPECT_EQ(ReadLines("log").size(), 21u);
  EXPECT_EQ(Robot->GenerationStartTime, 0);
  Clock.Set(1100);
  Tick(10);
  EXPECT_EQ(Robot->GenerationStartTime, 1100);
  // Release closes a panel that is still set, so the dummy pointer is removed before TearDown.
  Robot->ControlPanel = nullptr;
}

TEST_F(GeneticRobotTest, NoBeepWithPingClearedButTheRowIsWritten) {
  Robot->PingOnGeneration = false;
  for (int run = 0; run < 20; ++run) {
    // The kill is requested before any tick is recorded, so 20 ticks complete the generation.
    Robot->KillRequested = true;
    Tick(10);
  }
  EXPECT_EQ(PanelRecord().Count("beep"), 0);
  EXPECT_EQ(PanelRecord().Count("progress"), 0);  // no panel
  EXPECT_EQ(ReadLines("1000.csv").size(), 2u);
}

TEST_F(GeneticRobotTest, PanelSeam) {
  Robot->ShowPanel();
  Robot->ShowPanel();
  EXPECT_EQ(PanelRecord().Count("show"), 2);
  EXPECT_EQ(PanelRecord().LastShown, Robot);
  int dummy = 0;
  Robot->ControlPanel = reinterpret_cast<CControlPanelDlg*>(&dummy);
  Robot->Release();
  // Keeps TearDown from releasing the object a second time.
  Robot = nullptr;
  EXPECT_EQ(PanelRecord().Count("close"), 1);
}

// The turning radius comes from a division by the speed difference. These pairs differ by the
// smallest positive double or by 2^-53, where that quotient can blow up or lose its meaning.
TEST_F(GeneticRobotTest, NearlyEqualSpeedsGiveAFiniteMove) {
  const double tiny = std::numeric_limits<double>::denorm_min();
  const double cases[][2] = {{0.0, tiny}, {tiny, 0.0}, {-0.5, -0.5 + 1.1102230246251565e-16}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c[1]);
    Robot->WheelSpeed[0] = c[0];
    Robot->WheelSpeed[1] = c[1];
    Body = {};
    Robot->Step(100);
    const double d[6] = {Robot->GetMoveX(), Robot->GetMoveY(), Robot->GetMoveZ(),
                         Robot->GetTurnX(), Robot->GetTurnY(), Robot->GetTurnZ()};
    for (double v : d) EXPECT_TRUE(std::isfinite(v)) << v;
    // The expected move is that of equal speeds: -0.5 for the last pair and 0 for the other two.
    EXPECT_NEAR(Robot->GetMoveZ(), 10.0 * c[0] * 0.1, 1e-12);
  }
}

TEST_F(GeneticRobotTest, FiniteInputsGiveFiniteOutputs) {
  // Genes at the ends of their range saturate the network.
  CRandom draw(12345);
  for (int m = 0; m < Robot->Population.Count; ++m) {
    CWeightGenome* genome = Robot->Population.RobotMember(m)->GetWeightGenome();
    // Each gene becomes -127.99, 0 or 127.99, just inside the range that a gene can hold.
    for (int g = 0; g < 41; ++g) genome->SetGene(g, (draw.Next() % 3 - 1) * 127.99);
  }
  const double distances[] = {0.0, 1e-300, 0.04, 0.05, 0.3, 1.0, kNoObstacle, 1e308, -0.2};
  for (int t = 0; t < 20000; ++t) {
    for (SensorRecord& s : Sensors) s.distance = distances[draw.Next() % 9];
    if (t % 7 == 0) {
      // A draw of 16384 gives 0, and a draw of 0 gives x = -10.24, just past the arena's limit, so
      // poses can end runs too. The heading is scaled up to millions of degrees.
      Body = {(draw.Next() - 16384) / 1600.0, (draw.Next() - 16384) / 16000.0,
              (draw.Next() - 16384) / 1600.0, (draw.Next() - 16384) / 10.0,
              (draw.Next() - 16384) * 1e3,    (draw.Next() - 16384) / 10.0};
    }
    // 40 forced ends in 20000 ticks, enough to complete the first generation of 20 runs even if
    // nothing else ends one.
    if (t % 500 == 0) Robot->KillRequested = true;
    Tick(draw.Next() % 1000);
    const double d[6] = {Robot->GetMoveX(), Robot->GetMoveY(), Robot->GetMoveZ(),
                         Robot->GetTurnX(), Robot->GetTurnY(), Robot->GetTurnZ()};
    for (double v : d) ASSERT_TRUE(std::isfinite(v)) << "tick " << t;
  }
  EXPECT_GT(Robot->Population.Generation, 0);
}

// Without sensor and body records the step must give zero outputs, although the starting wheel
// speeds would turn the robot.
TEST_F(GeneticRobotTest, StepWithoutRecordsStandsStill) {
  CGeneticRobot* bare = new CGeneticRobot(Clock);
  bare->Step(10);
  EXPECT_EQ(bare->GetMoveZ(), 0.0);
  EXPECT_EQ(bare->GetTurnY(), 0.0);
  bare->Release();
}

}  // namespace
