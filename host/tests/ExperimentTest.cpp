// The experiment options as parsed and checked, and the plug-in environment
// a host sets around an object's creation.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "CommandLine.h"
#include "Experiment.h"
#include "PluginEnvironment.h"
#include "PluginLoader.h"
#include "TestPaths.h"

namespace {

// An unset variable becomes the text "(unset)", so the tests can compare it as a string and tell
// it from one that is set but empty, which comes back as "".
std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v != nullptr ? v : "(unset)";
}

// Both parsers get the same arguments, and one loop then checks the experiment part of each
// result, so an option handled in only one of them fails here.
TEST(ExperimentOptions, ParsedForRunAndGuiAlike) {
  // The seed is 2^32 - 1, the largest accepted. Two --param options show that repeated ones add up
  // in the order given instead of replacing each other.
  const std::vector<std::string> args = {"genetic",       "--seed",      "4294967295", "--clock",
                                         "simulated:100", "--param",     "MaxAge=5",   "--param",
                                         "Runs=2",        "--load-one",  "one.csv",    "--load-all",
                                         "all.csv",       "--save-best", "best.csv"};
  CRunOptions run;
  CGuiOptions gui;
  bool help = false;
  std::string error;
  ASSERT_TRUE(ParseRunOptions(args, run, help, error)) << error;
  ASSERT_TRUE(ParseGuiOptions(args, gui, help, error)) << error;
  for (const CExperimentOptions* e : {&run.Experiment, &gui.Experiment}) {
    EXPECT_TRUE(e->SeedGiven);
    EXPECT_EQ(e->Seed, 4294967295u);
    EXPECT_TRUE(e->ClockGiven);
    EXPECT_EQ(e->Clock.Kind, EClockKind::Simulated);
    EXPECT_EQ(e->Clock.Epoch, 100);
    EXPECT_EQ(e->Params, (std::vector<std::string>{"MaxAge=5", "Runs=2"}));
    EXPECT_EQ(e->LoadOne, "one.csv");
    EXPECT_EQ(e->LoadAll, "all.csv");
    EXPECT_EQ(e->SaveBest, "best.csv");
  }
  EXPECT_EQ(run.Plugin, "genetic");
  // run is reused and still holds the plug-in name from the first parse, as this list names none.
  ASSERT_TRUE(ParseRunOptions({"--trace-gzip"}, run, help, error));
  EXPECT_TRUE(run.TraceGzip);
}

TEST(ExperimentOptions, UsageErrors) {
  const struct {
    std::vector<std::string> Args;
    const char* Error;
  } cases[] = {
      {{"--seed"}, "--seed needs a value"},
      {{"--seed", "-1"}, "--seed needs a whole number from 0 to 4294967295, not \"-1\""},
      {{"--seed", "4294967296"},
       "--seed needs a whole number from 0 to 4294967295, not \"4294967296\""},
      {{"--clock", "fast"},
       "--clock needs simulated, simulated:EPOCH (whole seconds from 1 to 253402300799) or "
       "wall, not \"fast\""},
      {{"--clock", "simulated:0"},
       "--clock needs simulated, simulated:EPOCH (whole seconds from 1 to 253402300799) or "
       "wall, not \"simulated:0\""},
      {{"--param"}, "--param needs a value"},
      {{"--load-one", ""}, "--load-one needs a file name"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Error);
    // Options and error text start fresh for each case, so nothing left by one failure can make
    // the next one pass.
    CRunOptions o;
    bool help = false;
    std::string error;
    EXPECT_FALSE(ParseRunOptions(c.Args, o, help, error));
    EXPECT_EQ(error, c.Error);
  }
}

TEST(ExperimentCheck, ParametersAndFilesAreCheckedBeforeTheRun) {
  const std::string dir = std::string(TRIVANE_BUILD_DIR) + "/host-experiment-check";
  std::filesystem::create_directories(dir);
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before any check reads it. A rerun truncates and rewrites it.
  std::ofstream(dir + "/genes.csv") << "0.5,\n";
  // The folder itself serves as the last file name: it exists, so it must be turned down for its
  // kind and not as missing.
  const struct {
    std::vector<std::string> Params;
    std::string LoadOne;
    std::string Error;  // empty: accepted
  } cases[] = {
      {{"MutationsRate=0.1", "Individuals=8"}, dir + "/genes.csv", ""},
      {{"MutationsRate=1.5"}, "", "MutationsRate is invalid!"},
      {{"Individuals=3", "MaxAge=0"}, "", "Max Age is invalid!"},
      {{"Runs=two"}, "", "Number of Runs is invalid! (\"two\" is not a whole number)"},
      {{"Speed=2"},
       "",
       "unknown parameter \"Speed\"; the known ones are CrossoverRate, CrossoverMutationsRate, "
       "MutationsRate, Individuals, Runs, MaxRuntime, MaxAge, PingOnGeneration"},
      {{},
       dir + "/missing.csv",
       dir + "/missing.csv: cannot read the individual file (--load-one): No such file or "
             "directory"},
      {{}, dir, dir + ": cannot read the individual file (--load-one): not a regular file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Error);
    CExperimentOptions o;
    o.Params = c.Params;
    o.LoadOne = c.LoadOne;
    CExperiment e;
    std::string error;
    // The result must be true exactly when no message is expected, so a refusal always comes with
    // its reason.
    EXPECT_EQ(CheckExperiment(o, e, error), c.Error.empty());
    EXPECT_EQ(error, c.Error);
  }
}

TEST(ExperimentCheck, EachRobotGetsTheSeedPlusItsIndexAndASimulatedClock) {
  CExperimentOptions o;
  o.SeedGiven = true;
  o.Seed = 4294967294u;
  o.Params = {"MaxAge=5", "MutationsRate=0.25"};
  o.SaveBest = "best.csv";
  CExperiment e;
  std::string error;
  ASSERT_TRUE(CheckExperiment(o, e, error)) << error;
  // The option holds a bare file name, but the variable must carry the full path, made from the
  // current folder.
  const std::string best = (std::filesystem::current_path() / "best.csv").string();
  // Order counts here: the checks below pick the seed as entry 0 and the clock as entry 1. The
  // clock is listed although no clock option was given.
  EXPECT_EQ(e.Variables(0), (CVariableList{{"TRIVANE_SEED", "4294967294"},
                                           {"TRIVANE_CLOCK", "simulated:946684800"},
                                           {"TRIVANE_PARAMS", "MaxAge=5;MutationsRate=0.25"},
                                           {"TRIVANE_SAVE_BEST", best}}));
  // 4294967294 + 2 is 4294967296, which is 2^32 and so becomes 0 in 32 bits.
  EXPECT_EQ(e.Variables(2)[0].second, "0") << "the seed wraps round at 2^32";
  o.ClockGiven = true;
  o.Clock = {EClockKind::Wall, 0};
  ASSERT_TRUE(CheckExperiment(o, e, error));
  EXPECT_EQ(e.Variables(1)[1], (std::pair<std::string, std::string>{"TRIVANE_CLOCK", "wall"}));
  // The same e was filled twice above, so an empty list afterwards also shows that a check
  // replaces earlier contents.
  ASSERT_TRUE(CheckExperiment(CExperimentOptions(), e, error));
  EXPECT_TRUE(e.Variables(0).empty()) << "no option, no variable";
}

TEST(PluginEnvironment, SetsAroundACreationAndRestoresWhatWasThere) {
  ::setenv("TRIVANE_SEED", "99", 1);  // inherited: hidden from the plug-in
  ::setenv("TRIVANE_ACCEPTED", "stale", 1);
  ::unsetenv("TRIVANE_CLOCK");
  std::string path, error;
  ASSERT_TRUE(ResolvePlugin("umbra", "", path, error)) << error;
  {
    // The inner block sets the guard's lifetime: the old values come back when it ends, so they
    // can only be checked after the closing brace.
    CPluginEnvironment env({{"TRIVANE_CLOCK", "simulated:5"}, {"TRIVANE_PARAMS", "MaxAge=2"}});
    EXPECT_EQ(Env("TRIVANE_SEED"), "(unset)");
    EXPECT_EQ(Env("TRIVANE_CLOCK"), "simulated:5");
    EXPECT_EQ(Env("TRIVANE_ACCEPTED"), "(unset)");
    // Declared after env and so destroyed before it: the plug-in's object goes while the variables
    // are still in place.
    CPluginObjects objects;
    ASSERT_NE(objects.Create(path, error), nullptr) << error;
    // Ignoring variables is no failure: creation succeeded, and the ignored names are reported in
    // the order they were given.
    EXPECT_EQ(env.Ignored(), (std::vector<std::string>{"TRIVANE_CLOCK", "TRIVANE_PARAMS"}));
  }
  EXPECT_EQ(Env("TRIVANE_SEED"), "99");
  // A variable that was unset before must be removed again, not left empty.
  EXPECT_EQ(Env("TRIVANE_CLOCK"), "(unset)");
  EXPECT_EQ(Env("TRIVANE_ACCEPTED"), "stale");
  ::unsetenv("TRIVANE_SEED");
  ::unsetenv("TRIVANE_ACCEPTED");
  {
    CPluginEnvironment env(CVariableList{{"TRIVANE_SEED", "1"}});
    // A plug-in that never acknowledges ignored everything it was given.
    CPluginObjects objects;
    ASSERT_NE(objects.Create(TestPlugin("straight"), error), nullptr) << error;
    EXPECT_EQ(env.Ignored(), std::vector<std::string>{"TRIVANE_SEED"});
  }
  EXPECT_EQ(JoinNames({"A", "B", "C"}), "A, B, C");
}

}  // namespace
