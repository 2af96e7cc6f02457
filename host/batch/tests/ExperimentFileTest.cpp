// Experiment files: the minimal form, seeds and worlds, and one clear
// message with the offending field's path for each kind of bad file.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "BatchTestSupport.h"
#include "ExperimentFile.h"

namespace fs = std::filesystem;

namespace {

// Parses text held in memory under the file name exp.json, with `base` as the folder that relative
// paths in it start from. A refusal is an EXPECT, not an ASSERT, since a function that returns a
// value cannot use ASSERT: the test is marked failed but goes on with whatever `e` holds.
CBatchExperiment Load(const std::string& text, const std::string& base = "") {
  CBatchExperiment e;
  std::string error;
  EXPECT_TRUE(LoadExperimentFromBuffer(text, "exp.json", base, e, error)) << error;
  return e;
}

TEST(Experiment, TheMinimalFormIsTwoValuesTimesTwoSeeds) {
  const CBatchExperiment e = Load(R"({ "plugin": "genetic", "world": "default", "generations": 2,
    "seeds": [1, 2], "params": { "MutationsRate": [0.01, 0.05] } })");
  // The text gives no "name", so the name falls back to the file name without its extension:
  // exp.json gives exp.
  EXPECT_EQ(e.Name, "exp");
  const std::vector<CBatchRun> runs = ExpandRuns(e);
  ASSERT_EQ(runs.size(), 4u);
  // Seeds vary fastest: the index is value * 2 + seed position, so run 2 is the second rate with
  // the first seed. The single default world adds nothing to the folder name.
  const char* folders[] = {"MutationsRate=0.01_seed=1", "MutationsRate=0.01_seed=2",
                           "MutationsRate=0.05_seed=1", "MutationsRate=0.05_seed=2"};
  for (std::size_t i = 0; i < runs.size(); ++i) {
    EXPECT_EQ(runs[i].Index, i);
    EXPECT_EQ(runs[i].Folder, folders[i]);
  }
  // The set name is the folder name without its seed, so runs that differ only in seed share one
  // set.
  EXPECT_EQ(runs[2].SetName, "MutationsRate=0.05");
  // A batch's runs keep every 100th tick (and every tick with an event) unless it says otherwise.
  const std::vector<std::string> expected = {"run",           "genetic",
                                             "--generations", "2",
                                             "--seed",        "1",
                                             "--clock",       "simulated",
                                             "--param",       "MutationsRate=0.05",
                                             "--trace-every", "100",
                                             "--out",         "/b/r"};
  // Whole vectors are compared, so a change in the order of the arguments fails here as much as a
  // changed value does. The default world adds no --world.
  EXPECT_EQ(RunArguments(e, runs[2], "/b/r"), expected);
}

// Covers what the minimal form leaves out: several worlds, "replicates" in place of "seeds" (3
// stands for seeds 1, 2 and 3), a lone value in place of a list ("B": 0.5), and a length in ticks.
TEST(Experiment, ProductOfWorldsParametersAndReplicates) {
  const fs::path dir = batchtest::FreshFolder("experiment-worlds");
  // The world file has to exist before Load: the loader opens each world it is given, as the
  // MissingWorld case shows.
  std::ofstream(dir / "small.json") << R"({ "arena": { "size": [6, 6] } })";
  const CBatchExperiment e = Load(R"({ "plugin": "umbra", "world": ["default", "small.json"],
    "ticks": 100, "replicates": 3, "trace_every": 10, "clock": "simulated:1000",
    "params": { "A": [1, "x y"], "B": 0.5 }, "name": "sweep" })",
                                  dir.string());
  EXPECT_EQ(e.Name, "sweep");
  const std::vector<CBatchRun> runs = ExpandRuns(e);
  ASSERT_EQ(runs.size(), 2u * 2u * 3u);
  // With two worlds the folder name starts with the world. B is named too although it has a single
  // value.
  EXPECT_EQ(runs[0].Folder, "world=default_A=1_B=0.5_seed=1");
  // Worlds vary slowest, then A, then seeds: 5 = 0 * 6 + 1 * 3 + 2, so the default world, the
  // second A and seed 3. The space in "x y" becomes an underscore in the folder name.
  EXPECT_EQ(runs[5].Folder, "world=default_A=x_y_B=0.5_seed=3");
  // 11 = 1 * 6 + 1 * 3 + 2, the last of the 12 runs. Its world is named by the file's stem, not by
  // its path.
  EXPECT_EQ(runs[11].Folder, "world=small_A=x_y_B=0.5_seed=3");
  const std::vector<std::string> args = RunArguments(e, runs[11], "/o");
  // The plug-in gets A with its space kept; the underscore belongs to the folder name alone. The
  // world's path is the one resolved against the base folder.
  const std::vector<std::string> expected = {"run",           "umbra",
                                             "--world",       (dir / "small.json").string(),
                                             "--ticks",       "100",
                                             "--seed",        "3",
                                             "--clock",       "simulated:1000",
                                             "--param",       "A=x y",
                                             "--param",       "B=0.5",
                                             "--trace-every", "10",
                                             "--out",         "/o"};
  EXPECT_EQ(args, expected);
}

// One refused file. Name becomes part of the test's name, so it must be unique and hold letters,
// digits or underscores only.
struct CBadCase {
  const char* Name;
  const char* Text;
  const char* Error;
};

class BadExperiment : public testing::TestWithParam<CBadCase> {};

// The base folder does not exist, so the cases with a relative world or plug-in path fail alike on
// every machine. The message is compared whole: a reworded error in the loader needs its row
// changed too.
TEST_P(BadExperiment, IsRefusedWithThePlaceAndTheReason) {
  CBatchExperiment e;
  std::string error;
  EXPECT_FALSE(LoadExperimentFromBuffer(GetParam().Text, "exp.json", "/nonexistent", e, error));
  EXPECT_EQ(error, GetParam().Error);
}

const CBadCase kBadCases[] = {
    {"Syntax", "{\n  \"plugin\": \"genetic\",,\n}",
     "exp.json:2:23: syntax error while parsing object key - unexpected ','; expected string "
     "literal"},
    {"NotAnObject", "[1]", "exp.json: at /: expected an object, found array [1]"},
    {"NumberBeyondDouble", R"({"plugin": "genetic", "seconds": 1e330})",
     "exp.json: number overflow parsing '1e330'"},
    {"UnknownKey", R"({"plugin": "genetic", "generations": 2, "seed": [1]})",
     "exp.json: at /seed: unknown key \"seed\" (known keys: name, plugin, world, generations, "
     "ticks, seconds, seeds, replicates, params, trace_every, tick_ms, clock)"},
    {"NoPlugin", R"({"generations": 2})",
     "exp.json: at /: missing key \"plugin\" (a short name such as genetic, or a path)"},
    {"NoLength", R"({"plugin": "genetic"})",
     "exp.json: at /: missing the run length: \"generations\", \"ticks\" or \"seconds\""},
    {"TwoLengths", R"({"plugin": "genetic", "generations": 2, "ticks": 5})",
     "exp.json: at /ticks: give only one of generations, ticks and seconds"},
    {"ZeroGenerations", R"({"plugin": "genetic", "generations": 0})",
     "exp.json: at /generations: expected a whole number from 1 to 1000000000000, found "
     "number 0"},
    {"HugeTicks", R"({"plugin": "genetic", "ticks": 1.5e31})",
     "exp.json: at /ticks: expected a whole number from 1 to 1000000000000, found number "
     "1.5e+31"},
    {"SeedNotWhole", R"({"plugin": "genetic", "generations": 1, "seeds": [1, 2.5]})",
     "exp.json: at /seeds/1: expected a whole number from 0 to 4294967295, found number 2.5"},
    {"SeedTwice", R"({"plugin": "genetic", "generations": 1, "seeds": [7, 7]})",
     "exp.json: at /seeds/1: seed 7 is listed twice"},
    {"SeedsAndReplicates", R"({"plugin": "genetic", "generations": 1, "seeds": [1],
      "replicates": 2})",
     "exp.json: at /replicates: give either \"seeds\" or \"replicates\", not both"},
    {"ParamValueNull", R"({"plugin": "genetic", "generations": 1,
      "params": {"MutationsRate": [0.01, null]}})",
     "exp.json: at /params/MutationsRate/1: expected a number or a string, found null null"},
    {"ParamValueTwice", R"({"plugin": "genetic", "generations": 1,
      "params": {"MutationsRate": [0.01, 0.01]}})",
     "exp.json: at /params/MutationsRate/1: value 0.01 repeats an earlier one (or gives the "
     "same folder name)"},
    {"ParamNoValues", R"({"plugin": "genetic", "generations": 1, "params": {"Runs": []}})",
     "exp.json: at /params/Runs: expected at least one value"},
    {"ParamName", R"({"plugin": "genetic", "generations": 1, "params": {"A=B": [1]}})",
     "exp.json: at /params/A=B: a parameter's name must be non-empty and hold no '=', ';' or "
     "line break"},
    {"MissingWorld", R"({"plugin": "genetic", "generations": 1, "world": ["default", "w.json"]})",
     "exp.json: at /world/1: /nonexistent/w.json: cannot open the world file: No such file or "
     "directory"},
    {"MissingPluginFile", R"({"plugin": "./nowhere.so", "generations": 1})",
     "exp.json: at /plugin: plug-in \"./nowhere.so\": no such file (/nonexistent/./nowhere.so), "
     "and not one of the short names umbra, genetic, survival"},
    {"Clock", R"({"plugin": "genetic", "generations": 1, "clock": "simulated:soon"})",
     "exp.json: at /clock: expected \"simulated\", \"simulated:EPOCH\" or \"wall\", found string "
     "\"simulated:soon\""},
    {"TooMany", R"({"plugin": "genetic", "generations": 1, "replicates": 1000,
      "params": {"A": [1, 2, 3, 4, 5, 6, 7, 8, 9, 10], "B": [1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11]}})",
     "exp.json: at /params: more than 100000 runs in one batch"},
};

// Names each case after its row; without this generator googletest would number them, and a
// failure would not tell which row it was.
INSTANTIATE_TEST_SUITE_P(Cases, BadExperiment, testing::ValuesIn(kBadCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// What world files refuse, experiment files refuse: nesting far deeper than
// the stack could follow, a key given twice; and values no run could use.
TEST(Experiment, DeepNestingDuplicateKeysNulsAndFarClocksAreRefusedWithTheirPlace) {
  // Deep enough that a parser calling itself once per level could exhaust the stack, so the limit
  // has to act while the text is being read, not afterwards.
  const std::string deep = std::string(70000, '[') + std::string(70000, ']');
  const std::string seeds = R"({"plugin": "genetic", "generations": 1, "seeds": )";
  const std::string world = R"({"plugin": "genetic", "generations": 1, "world": )";
  const std::string nested = "nested deeper than 100 levels of arrays and objects";
  const struct {
    const char* Name;
    std::string Text;
    std::string Error;
  } cases[] = {
      {"deep seeds", seeds + deep + "}",
       "exp.json:1:" + std::to_string(seeds.size() + 100) + ": " + nested},
      {"deep world", world + deep + "}",
       "exp.json:1:" + std::to_string(world.size() + 100) + ": " + nested},
      {"a duplicate key", R"({"plugin": "genetic", "generations": 1, "generations": 50})",
       "exp.json: at /generations: duplicate key \"generations\""},
      {"a duplicate parameter",
       R"({"plugin": "genetic", "generations": 1, "params": {"A": [1], "A": [2]}})",
       "exp.json: at /params/A: duplicate key \"A\""},
      {"a NUL in a value",
       R"({"plugin": "genetic", "generations": 1, "params": {"A": ["0.1\u0000x", "0.1"]}})",
       "exp.json: at /params/A/0: a value must hold no NUL character"},
      {"a NUL in a name", R"({"plugin": "genetic", "generations": 1, "params": {"A\u0000B": [1]}})",
       "exp.json: at /params/A\\u0000B: a parameter's name must hold no NUL character"},
      {"a clock beyond the year 9999",
       R"({"plugin": "genetic", "generations": 1, "clock": "simulated:999999999999"})",
       "exp.json: at /clock: a simulated clock starts at a second from 1 to 253402300799 "
       "(9999-12-31), found string \"simulated:999999999999\""},
      {"a clock at 0", R"({"plugin": "genetic", "generations": 1, "clock": "simulated:0"})",
       "exp.json: at /clock: a simulated clock starts at a second from 1 to 253402300799 "
       "(9999-12-31), found string \"simulated:0\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    CBatchExperiment e;
    std::string error;
    EXPECT_FALSE(LoadExperimentFromBuffer(c.Text, "exp.json", "/nonexistent", e, error));
    EXPECT_EQ(error, c.Error);
  }
  // The last clock a run can start at is taken.
  CBatchExperiment e;
  // 253402300799 is itself accepted, so the upper bound is inclusive; the rows above cover 0 and a
  // value beyond the bound.
  std::string error;
  EXPECT_TRUE(LoadExperimentFromBuffer(
      R"({"plugin": "genetic", "generations": 1, "clock": "simulated:253402300799"})", "exp.json",
      "/nonexistent", e, error))
      << error;
}

// Opening a FIFO for reading normally blocks until a writer appears, and none does here: a loader
// that opened it without care would hang this test rather than fail it.
TEST(Experiment, OnlyARegularFileIsRead) {
  const std::string dir = batchtest::FreshFolder("experiment-fifo");
  const std::string fifo = dir + "/exp.json";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  CBatchExperiment e;
  std::string error;
  EXPECT_FALSE(LoadExperimentFile(fifo, e, error));
  EXPECT_EQ(error, fifo + ": cannot read the experiment file: not a regular file");
  // A folder gets a reason of its own, apart from the one for other files that are not regular.
  EXPECT_FALSE(LoadExperimentFile(dir, e, error));
  EXPECT_EQ(error, dir + ": cannot read the experiment file: a folder, not a file");
}

// Freezes an experiment into another folder, deletes the source, and checks that the copy still
// loads and expands to the same runs.
TEST(Experiment, AFrozenCopyNeedsNothingOutsideItsFolder) {
  const std::string dir = batchtest::FreshFolder("experiment-freeze");
  // WriteText creates no folders, so the deepest one is made first.
  fs::create_directories(dir + "/home/worlds");
  batchtest::WriteText(dir + "/home/worlds/small.json", R"({ "arena": { "size": [6, 6] } })");
  batchtest::WriteText(dir + "/home/sweep.json",
                       R"({ "plugin": "umbra", "world": ["default", "worlds/small.json"],
    "ticks": 10, "seeds": [3], "params": { "A": [1, "x"] } })");
  CBatchExperiment original;
  std::string error, frozen;
  ASSERT_TRUE(LoadExperimentFile(dir + "/home/sweep.json", original, error)) << error;
  ASSERT_TRUE(FreezeExperiment(dir + "/home/sweep.json", original, dir + "/shared", frozen, error))
      << error;
  EXPECT_EQ(frozen, dir + "/shared/experiment.json");
  // Must come before the copy is loaded: a path still pointing into home would then make the load
  // or the checks below fail.
  fs::remove_all(dir + "/home");
  CBatchExperiment copy;
  ASSERT_TRUE(LoadExperimentFile(frozen, copy, error)) << error;
  // The copy's file is experiment.json, so the fallback to the file name would give "experiment".
  // Getting "sweep" shows that the name was carried into the copy.
  EXPECT_EQ(copy.Name, "sweep");
  EXPECT_EQ(copy.Worlds[1], dir + "/shared/worlds/small.json");
  const std::vector<CBatchRun> a = ExpandRuns(original), b = ExpandRuns(copy);
  ASSERT_EQ(a.size(), b.size());
  for (std::size_t i = 0; i < a.size(); ++i) {
    EXPECT_EQ(a[i].Folder, b[i].Folder);
    // Only the number of arguments is compared, since the runs of the second world name different
    // paths: one under home, one under shared.
    EXPECT_EQ(RunArguments(original, a[i], "/o").size(), RunArguments(copy, b[i], "/o").size());
  }
}

TEST(Experiment, AMissingFileIsNamed) {
  CBatchExperiment e;
  std::string error;
  EXPECT_FALSE(LoadExperimentFile("/nonexistent/exp.json", e, error));
  EXPECT_EQ(error, "/nonexistent/exp.json: cannot read the experiment file");
}

}  // namespace

namespace {

// The order from slowest to fastest is params, world params, seeds, starts; folder names list them
// in the same order.
TEST(Experiment, WorldParamsAndStartsAreSweptLikeParamsWithStartsInnermost) {
  const std::string dir = batchtest::FreshFolder("experiment-robust");
  batchtest::WriteText(dir + "/best.csv", "0.5,\n");
  const CBatchExperiment e = Load(R"({ "plugin": "genetic", "generations": 1, "seeds": [3, 4],
    "starts": 2, "load_all": "best.csv", "params": { "MutationsRate": 0 },
    "world_params": { "robot.sensor_range": [0.9, 1.1], "noise.proximity": 20 } })",
                                  dir);
  EXPECT_TRUE(IsRobustnessBatch(e));
  EXPECT_EQ(SurvivalTicks(e), 1501);
  const std::vector<CBatchRun> runs = ExpandRuns(e);
  // Two sensor ranges, two seeds and two starts; the parameters with a single value multiply by
  // one.
  ASSERT_EQ(runs.size(), 2u * 2 * 2);
  EXPECT_EQ(runs[0].Folder,
            "MutationsRate=0_robot.sensor_range=0.9_noise.proximity=20_seed=3_start=0");
  EXPECT_EQ(runs[1].Folder,
            "MutationsRate=0_robot.sensor_range=0.9_noise.proximity=20_seed=3_start=1");
  EXPECT_EQ(runs[2].Folder,
            "MutationsRate=0_robot.sensor_range=0.9_noise.proximity=20_seed=4_start=0");
  // Run 4 is the first with the second range, as each range takes 2 seeds * 2 starts. The set name
  // drops both seed and start, so those four runs form one set.
  EXPECT_EQ(runs[4].SetName, "MutationsRate=0_robot.sensor_range=1.1_noise.proximity=20");
  // 5 = 1 * 4 + 0 * 2 + 1: range 1.1, seed 3, start 1.
  EXPECT_TRUE(runs[5].OwnWorld());
  // World parameters do not appear as --param. They reach the run through its own world file,
  // named after its folder and kept in run-worlds, next to the runs folder that holds the output.
  const std::vector<std::string> expected = {
      "run",
      "genetic",
      "--world",
      "/b/run-worlds/" + runs[5].Folder + ".json",
      "--generations",
      "1",
      "--seed",
      "3",
      "--clock",
      "simulated",
      "--param",
      "MutationsRate=0",
      "--trace-every",
      "100",
      "--load-all",
      fs::absolute(dir + "/best.csv").lexically_normal().string(),
      "--trials",
      "--out",
      "/b/runs/" + runs[5].Folder};
  EXPECT_EQ(RunArguments(e, runs[5], "/b/runs/" + runs[5].Folder), expected);
  // Without world params or starts a batch has no worlds of its own.
  const CBatchExperiment plain = Load(R"({ "plugin": "genetic", "generations": 1 })");
  EXPECT_FALSE(IsRobustnessBatch(plain));
  EXPECT_FALSE(ExpandRuns(plain)[0].OwnWorld());
}

// World parameters are tried out on the world while the experiment loads, so a bad value is
// refused before there is any run.
TEST(Experiment, BadWorldParamsAreRefusedWithTheirPaths) {
  struct Case {
    const char* Name;
    const char* Params;
    const char* Error;
  };
  // A bad value is reported with its place in the list, so [1, -1] fails at /1 after 1 was
  // accepted. A bad path is refused as a name, without an index. Where the world itself refuses,
  // its own message follows, with the dots of the path turned into slashes.
  const Case cases[] = {
      {"not a number", R"("robot.sensor_range": [0.9, "far"])",
       "exp.json: at /world_params/robot.sensor_range/1: expected a number, found string"},
      {"a value the world refuses", R"("robot.sensor_range": [1, -1])",
       "exp.json: at /world_params/robot.sensor_range/1: the default world: at "
       "/robot/sensor_range: must be greater than 0, found -1"},
      {"an unknown key", R"("robot.colour": [1])",
       "exp.json: at /world_params/robot.colour/0: the default world: at /robot/colour: unknown "
       "key"},
      {"a list entry the world lacks", R"("robots.3.heading": [10])",
       "exp.json: at /world_params/robots.3.heading/0: robots.3.heading: the world has no entry "
       "3 there"},
      {"a bad path", R"("Robot/Range": [1])",
       "exp.json: at /world_params/Robot/Range: a world parameter is a path"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    CBatchExperiment e;
    std::string error;
    // Params is pasted between the braces of "world_params", so each row must be a complete key
    // with its value.
    const std::string text =
        std::string(R"({ "plugin": "genetic", "generations": 1, "world_params": {)") + c.Params +
        "} }";
    EXPECT_FALSE(LoadExperimentFromBuffer(text, "exp.json", "", e, error));
    // Compares the beginning only, so a row may leave out the end of a long message. A message
    // shorter than the expected text still fails, as substr then returns all of it; the full
    // message is printed on failure.
    EXPECT_EQ(error.substr(0, std::string(c.Error).size()), c.Error) << error;
  }
}

}  // namespace
