// The built plug-in library, loaded with dlopen and driven as the host does.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <string>
#include <vector>

#include "Opaque.h"
#include "PluginKit.h"
#include "TempDir.h"

namespace {

constexpr double kB = 0.45500001311302185;

class GeneticPluginTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(Dir.Path().empty());
    ASSERT_TRUE(Library.Open(PluginPath("DLL_Pelomar_Khepera2"))) << Library.Error();
  }
  static bool IsNegated(const PoseChange6& d, const BodyRecord& p) {
    return d[0] == -p.x && d[1] == -p.y && d[2] == -p.z && d[3] == -p.rotX && d[4] == -p.rotY &&
           d[5] == -p.rotZ;
  }
  CTempWorkingDir Dir;
  CPluginLibrary Library;
};

TEST_F(GeneticPluginTest, ExportsOnlyTheEntry) {
  std::vector<std::string> symbols;
  std::string error;
  ASSERT_TRUE(DefinedDynamicSymbols(Library.Path(), symbols, error)) << error;
  EXPECT_EQ(OwnSymbols(symbols), std::vector<std::string>{"GetTrivaneInterface"});
}

TEST_F(GeneticPluginTest, IdentityAndAFreshObject) {
  CPluginRobot robot(Library.Create());
  ASSERT_TRUE(robot.IsValid());
  EXPECT_STREQ(robot->GetName(), "Brutgarten");
  EXPECT_STREQ(robot->GetVersion(), "1.0");
  EXPECT_STREQ(robot->GetAuthor(), "Kolbrixen");
  EXPECT_STREQ(robot->GetDescription(), "Roboter, mit Genetischem Lernalgorithmus.");
  EXPECT_EQ(robot->GetStatus(), 0);
  robot->SetParameter(42);
  robot->Reserved1();
  robot->Reserved2();
  robot->ShowPanel();  // no windows in this build, or the panel: either way accepted
  for (double v : robot.Outputs()) EXPECT_EQ(v, 0.0);
  // The CSV log, named after the construction second, holds its header.
  const std::vector<std::string> files = Dir.Files();
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].substr(files[0].size() - 4), ".csv");
  EXPECT_EQ(ReadFile(files[0]), "\"Generation\",\"Average\",\"SDev\",\"Max\",\"sec\"\n");
}

TEST_F(GeneticPluginTest, FirstStepTurnsAroundTheLeftWheel) {
  CPluginRobot robot(Library.Create());
  const PoseChange6 d = robot.Step(100);
  const double theta = ((Opaque(1.0) * 10.0) * (100 * 0.001)) / kB;
  EXPECT_EQ(d[0], (1.0 - std::cos(theta)) * (0.5 * kB));
  EXPECT_EQ(d[1], 0.0);
  EXPECT_EQ(d[2], std::sin(theta) * (0.5 * kB));
  EXPECT_EQ(d[3], 0.0);
  EXPECT_EQ(d[4], theta * 57.29577951308232);
  EXPECT_EQ(d[5], 0.0);
  EXPECT_EQ(robot.Outputs(), d);  // reading twice gives the same values
}

TEST_F(GeneticPluginTest, ARunRecordsMaxRuntimeTicksThenGoesHome) {
  CPluginRobot robot(Library.Create());
  // The pose is held inside the arena, so only the time limit ends the run.
  const BodyRecord at = {2.0, 0.0, -3.0, 1.0, 45.0, -2.0};
  for (int t = 0; t < 1500; ++t) {
    robot.SetPose(at);
    ASSERT_FALSE(IsNegated(robot.Step(10), at)) << "tick " << t;
  }
  robot.SetPose(at);
  EXPECT_TRUE(IsNegated(robot.Step(10), at));
  const BodyRecord& home = robot.Body();
  EXPECT_EQ(home.x, 0.0);
  EXPECT_EQ(home.z, 0.0);
  EXPECT_EQ(home.rotY, 0.0);
}

TEST_F(GeneticPluginTest, CollisionBelowFiveHundredthsOnly) {
  const struct {
    double Distance;
    bool Ends;
  } cases[] = {{0.05, false}, {0.0499999, true}, {0.0, true}, {1.0, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Distance);
    CPluginRobot robot(Library.Create());
    const BodyRecord at = {1.0, 0.0, 1.0, 0.0, 20.0, 0.0};
    robot.SetPose(at);
    robot.SetDistance(5, c.Distance);
    EXPECT_EQ(IsNegated(robot.Step(10), at), c.Ends);
  }
}

TEST_F(GeneticPluginTest, LeavingTheArenaBeyondTen) {
  const struct {
    BodyRecord Pose;
    bool Ends;
  } cases[] = {{{10.0, 0.0, 0.0, 0.0, 0.0, 0.0}, false},
               {{10.0000001, 0.0, 0.0, 0.0, 0.0, 0.0}, true},
               {{0.0, 0.0, -10.0, 0.0, 0.0, 0.0}, false},
               {{0.0, 0.0, -10.01, 0.0, 90.0, 0.0}, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Pose.x + c.Pose.z);
    CPluginRobot robot(Library.Create());
    robot.SetPose(c.Pose);
    EXPECT_EQ(IsNegated(robot.Step(10), c.Pose), c.Ends);
  }
}

TEST_F(GeneticPluginTest, AGenerationOfTwentyRunsWritesItsRecords) {
  CPluginRobot robot(Library.Create());
  robot.SetAllDistances(0.01);  // every tick collides: each run ends at once
  for (int run = 0; run < 19; ++run) robot.Step(10);
  EXPECT_EQ(ReadFile("log"), "");
  robot.Step(10);
  const std::vector<std::string> files = Dir.Files();
  ASSERT_EQ(files.size(), 2u);  // the CSV log and "log"
  const std::string csv = files[0] == "log" ? files[1] : files[0];
  const std::vector<std::string> rows = ReadLines(csv);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[1].substr(0, 33), "1, 0.000000, 0.000000, 0.000000, ");
  EXPECT_EQ(rows[1].back(), ' ');
  const std::vector<std::string> log = ReadLines("log");
  ASSERT_EQ(log.size(), 21u);
  for (int i = 0; i < 20; ++i) EXPECT_EQ(log[i], "0.000000") << i;
  EXPECT_EQ(log[20], "-----------------");
}

// The generation's beep in a process without a window application whose
// DISPLAY names a display that is not there: the run goes on, nothing aborts.
TEST_F(GeneticPluginTest, AGenerationEndsWithAStaleDisplayAndNoApplication) {
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::setenv("DISPLAY", ":99", 1);
    ::unsetenv("QT_QPA_PLATFORM");
    ::unsetenv("WAYLAND_DISPLAY");
    CPluginRobot robot(Library.Create());
    robot.SetAllDistances(0.01);  // every run ends at once: a generation in 20 ticks
    for (int run = 0; run < 20; ++run) robot.Step(10);
    const std::vector<std::string> files = Dir.Files();
    const std::string csv = files.size() == 2 && files[0] == "log" ? files[1] : files[0];
    ::_exit(files.size() == 2 && ReadLines(csv).size() == 2 ? 0 : 3);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the generation's row is missing";
}

// A generation of runs that each end at once, then a drive of 100 ticks.
std::vector<PoseChange6> GenerationThenDrive(CPluginRobot& robot) {
  std::vector<PoseChange6> moves;
  robot.SetAllDistances(0.01);
  for (int run = 0; run < 20; ++run) robot.Step(10);
  robot.SetAllDistances(0.3);
  for (int t = 0; t < 100; ++t) moves.push_back(robot.Step(10));
  return moves;
}

TEST_F(GeneticPluginTest, TheHostsVariablesSeedClockAndParametersAreAcknowledged) {
  std::vector<PoseChange6> seven;
  {
    CConfigVariables env({{"TRIVANE_SEED", "7"},
                          {"TRIVANE_CLOCK", "simulated:1234"},
                          {"TRIVANE_PARAMS", "MaxAge=4"},
                          {"TRIVANE_GENERATION_LOG", "1"}});
    CPluginRobot robot(Library.Create());
    EXPECT_EQ(CConfigVariables::Accepted(), "TRIVANE_SEED,TRIVANE_CLOCK,TRIVANE_PARAMS");
    EXPECT_EQ(Dir.Files(), std::vector<std::string>{"1234.csv"});
    seven = GenerationThenDrive(robot);
    CPluginRobot again(Library.Create());
    EXPECT_EQ(GenerationThenDrive(again), seven) << "the same seed drives alike";
  }
  CConfigVariables env({{"TRIVANE_SEED", "8"}, {"TRIVANE_PARAMS", "MaxAge=0"}});
  CPluginRobot eight(Library.Create());
  EXPECT_EQ(CConfigVariables::Accepted(), "TRIVANE_SEED") << "a refused parameter is ignored";
  EXPECT_NE(GenerationThenDrive(eight), seven);
}

TEST_F(GeneticPluginTest, WithoutVariablesNothingIsAcknowledged) {
  CConfigVariables env({});
  CPluginRobot robot(Library.Create());
  EXPECT_EQ(CConfigVariables::Accepted(), "(unset)");
}

TEST_F(GeneticPluginTest, TwoObjectsShareNothing) {
  CPluginRobot a(Library.Create());
  CPluginRobot b(Library.Create());
  ASSERT_NE(a.Get(), b.Get());
  // Each object draws from its own generator, seeded alike. One object breeds
  // a generation first, then the other: with a shared generator the second
  // would breed from other draws and drive differently.
  const std::vector<PoseChange6> first = GenerationThenDrive(a);
  const std::vector<PoseChange6> second = GenerationThenDrive(b);
  EXPECT_EQ(first, second);
  EXPECT_EQ(ReadLines("log").size(), 42u);  // both objects write the one fitness list
}

TEST_F(GeneticPluginTest, FiniteInputsGiveFiniteOutputs) {
  CPluginRobot robot(Library.Create());
  unsigned state = 7;
  auto next = [&state] {
    state = state * 1103515245u + 12345u;
    return static_cast<int>((state >> 8) & 0xFFFF);
  };
  for (int t = 0; t < 30000; ++t) {
    for (int s = 0; s < 8; ++s) robot.SetDistance(s, next() % 5 == 0 ? next() / 20000.0 : 1e6);
    if (t % 11 == 0) {
      robot.SetPose({(next() - 32768) / 3000.0, 0.0, (next() - 32768) / 3000.0, 0.0,
                     (next() - 32768) * 0.1, 0.0});
    }
    const PoseChange6 d = robot.Step(next() % 200);
    for (double v : d) ASSERT_TRUE(std::isfinite(v)) << "tick " << t;
  }
}

}  // namespace
