// The package as a user meets it: `cmake --install` into a fresh prefix;
// the installed program scaffolds a plug-in; the plug-in and a copy of the
// installed Braitenberg example are configured against that prefix alone, built, run
// headless by the installed program, which must see them move, and named
// by `info`.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>

#include "PluginKit.h"
#include "ProgramRunner.h"
#include "TestFiles.h"

namespace fs = std::filesystem;

namespace {

// A fresh installation for each test: CTest runs them side by side.
class Package : public ::testing::Test {
 protected:
  void SetUp() override {
    Root = fs::path(TRIVANE_BUILD_DIR) / "sdk-tests/package" /
           ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::remove_all(Root);
    Prefix = (Root / "prefix").string();
    const CProgramResult r =
        RunProgram(TRIVANE_CMAKE, {"--install", TRIVANE_BUILD_DIR, "--prefix", Prefix},
                   (Root / "work").string());
    ASSERT_EQ(r.ExitCode, 0) << r.Out << r.Err;
  }

  std::string Program() const { return Prefix + "/bin/trivane-sim"; }

  // Configures and builds the project in `source` against the prefix alone
  // (warnings are errors) and checks that nothing of the build points into
  // our source tree.
  void Build(const fs::path& source) {
    const std::string build = (source / "build").string();
    const CProgramResult configure = RunProgram(
        TRIVANE_CMAKE,
        {"-S", source.string(), "-B", build, "-G", "Ninja", "-DCMAKE_PREFIX_PATH=" + Prefix,
         std::string("-DCMAKE_CXX_COMPILER=") + TRIVANE_CXX, "-DCMAKE_CXX_FLAGS=-Werror"},
        (Root / "work").string());
    ASSERT_EQ(configure.ExitCode, 0) << configure.Out << configure.Err;
    const CProgramResult make =
        RunProgram(TRIVANE_CMAKE, {"--build", build}, (Root / "work").string());
    ASSERT_EQ(make.ExitCode, 0) << make.Out << make.Err;
    const std::string cache = ReadFile(fs::path(build) / "CMakeCache.txt");
    EXPECT_NE(
        cache.find("Trivane_DIR:PATH=" + Prefix + "/" TRIVANE_INSTALL_LIBDIR "/cmake/Trivane"),
        std::string::npos);
    // The header comes from the prefix; nothing comes from our sources (the
    // build folder itself may lie inside them).
    const std::string ninja = ReadFile(fs::path(build) / "build.ninja");
    EXPECT_NE(ninja.find(Prefix + "/include/trivane"), std::string::npos);
    for (const std::string& text : {cache, ninja})
      for (const char* folder : {"/plugin_contract", "/sdk/", "/cmake/"})
        EXPECT_EQ(text.find(std::string(TRIVANE_SOURCE_DIR) + folder), std::string::npos)
            << "the build refers to " << TRIVANE_SOURCE_DIR << folder;
  }

  // The built library: named NAME.so, exporting nothing but the entry.
  void ExpectPlugin(const std::string& library) {
    ASSERT_TRUE(fs::is_regular_file(library)) << library;
    std::vector<std::string> symbols;
    std::string error;
    ASSERT_TRUE(DefinedDynamicSymbols(library, symbols, error)) << error;
    EXPECT_EQ(OwnSymbols(symbols), std::vector<std::string>{"GetTrivaneInterface"});
  }

  struct CMotion {
    double Distance = -1.0;
    long Bumps = -1;
  };

  // Runs the library headless in `world` (empty: the default world) and
  // reads the distance travelled and the bumps from the summary.
  CMotion Run(const std::string& library, const std::string& world, const std::string& out,
              std::string& summary) const {
    std::vector<std::string> args = {
        "run", library, "--ticks", "3000", "--quiet", "--out", (Root / out).string()};
    if (!world.empty()) args.insert(args.end(), {"--world", world});
    const CProgramResult r = RunProgram(Program(), args, (Root / "work").string());
    summary = r.Out + r.Err;
    CMotion m;
    std::smatch match;
    if (r.ExitCode == 0 &&
        std::regex_search(r.Out, match, std::regex("robot 0: +distance ([0-9.]+), bumps ([0-9]+)")))
      m = {std::stod(match[1]), std::stol(match[2])};
    return m;
  }

  std::string Info(const std::string& library) {
    const CProgramResult r = RunProgram(Program(), {"info", library}, (Root / "work").string());
    EXPECT_EQ(r.ExitCode, 0) << r.Err;
    return r.Out;
  }

  fs::path Root;
  std::string Prefix;
};

TEST_F(Package, AScaffoldedPlugInBuildsAgainstThePrefixAloneAndDrivesPastObstacles) {
  const fs::path folder = Root / "mybot";
  const CProgramResult scaffold =
      RunProgram(Program(), {"new-plugin", "mybot", folder.string()}, (Root / "work").string());
  ASSERT_EQ(scaffold.ExitCode, 0) << scaffold.Err;
  // Installed, it names its own prefix in the commands it suggests.
  EXPECT_NE(scaffold.Out.find("-DCMAKE_PREFIX_PATH=" + fs::canonical(Prefix).string()),
            std::string::npos)
      << scaffold.Out;
  ASSERT_NO_FATAL_FAILURE(Build(folder));
  const std::string library = (folder / "build/mybot.so").string();
  ASSERT_NO_FATAL_FAILURE(ExpectPlugin(library));

  // 30 simulated seconds at 0.25 units a second: well past an obstacle 2 to
  // 3 units ahead, where a robot that pushes against it would stay.
  struct CWorldCase {
    const char* Name;
    std::string File;
  } worlds[] = {
      {"default world", ""},
      {"box straight ahead", SDK_TEST_DATA "/box-ahead.json"},
      {"post between two sensors' views", SDK_TEST_DATA "/post-unseen.json"},
  };
  int n = 0;
  for (const CWorldCase& w : worlds) {
    SCOPED_TRACE(w.Name);
    std::string summary;
    const CMotion m = Run(library, w.File, "run-mybot-" + std::to_string(n++), summary);
    EXPECT_GT(m.Distance, 5.0) << summary;
    EXPECT_GE(m.Bumps, 0) << summary;
    EXPECT_LT(m.Bumps, 10) << summary;
  }
  EXPECT_NE(Info(library).find("name:         mybot\n"), std::string::npos);
}

// The scaffold's controller takes its turning gain through the installed
// parameter helper: accepted, refused with its reason before anything runs,
// and swept by a batch like the genetic plug-in's parameters.
TEST_F(Package, AScaffoldedPlugInTakesItsOwnParameter) {
  const fs::path folder = Root / "gainbot";
  ASSERT_EQ(
      RunProgram(Program(), {"new-plugin", "gainbot", folder.string()}, (Root / "work").string())
          .ExitCode,
      0);
  ASSERT_NO_FATAL_FAILURE(Build(folder));
  const std::string library = (folder / "build/gainbot.so").string();
  const std::string work = (Root / "work").string();
  auto run = [&](const std::string& param, const std::string& out) {
    return RunProgram(Program(),
                      {"run", library, "--param", param, "--ticks", "3000", "--quiet", "--world",
                       SDK_TEST_DATA "/box-ahead.json", "--out", out},
                      work);
  };
  const CProgramResult slow = run("TurnGain=0.5", "slow");
  ASSERT_EQ(slow.ExitCode, 0) << slow.Err;
  EXPECT_EQ(ReadFile(fs::path(work) / "slow/run.json").find("\"TurnGain\": 0.5"),
            ReadFile(fs::path(work) / "slow/run.json").find("\"TurnGain\""));
  const CProgramResult fast = run("TurnGain=4", "fast");
  ASSERT_EQ(fast.ExitCode, 0) << fast.Err;
  EXPECT_NE(ReadFile(fs::path(work) / "slow/trace.csv"),
            ReadFile(fs::path(work) / "fast/trace.csv"))
      << "the gain changes how it turns away from the box";
  const struct {
    const char* Param;
    const char* Message;
  } refused[] = {
      {"TurnGain=20",
       "trivane-sim: --param TurnGain=20: robot 0's plug-in (gainbot) refused it: \"20\" is not "
       "a number from 0.1 to 10\n"},
      {"TurnGain=fast",
       "trivane-sim: --param TurnGain=fast: robot 0's plug-in (gainbot) refused it: \"fast\" is "
       "not a number from 0.1 to 10\n"},
      {"Speed=1",
       "trivane-sim: --param Speed=1: robot 0's plug-in (gainbot) refused it: unknown parameter; "
       "the known ones are TurnGain\n"},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.Param);
    const CProgramResult r = run(c.Param, "refused");
    EXPECT_EQ(r.ExitCode, 1);
    EXPECT_EQ(r.Err, c.Message);
    EXPECT_FALSE(fs::exists(fs::path(work) / "refused"));
  }

  const std::string experiment = (Root / "sweep.json").string();
  std::ofstream(experiment) << "{\"plugin\": \"" << library
                            << "\", \"ticks\": 500, \"seeds\": [1], "
                               "\"params\": {\"TurnGain\": [0.5, 2]}}";
  const CProgramResult batch =
      RunProgram(Program(), {"batch", experiment, "--quiet", "--out", "sweep"}, work);
  ASSERT_EQ(batch.ExitCode, 0) << batch.Err;
  const std::string csv = ReadFile(fs::path(work) / "sweep/batch.csv");
  EXPECT_NE(csv.find(",TurnGain,"), std::string::npos) << csv;
  EXPECT_NE(csv.find("\n0,TurnGain=0.5_seed=1,default,0.5,1,finished,"), std::string::npos) << csv;
  EXPECT_NE(csv.find("\n1,TurnGain=2_seed=1,default,2,1,finished,"), std::string::npos) << csv;
  std::ofstream(experiment) << "{\"plugin\": \"" << library
                            << "\", \"ticks\": 500, \"params\": {\"TurnGain\": [2, 50]}}";
  const CProgramResult bad =
      RunProgram(Program(), {"batch", experiment, "--quiet", "--out", "bad"}, work);
  EXPECT_EQ(bad.ExitCode, 1);
  EXPECT_NE(bad.Err.find("params: TurnGain=50: robot 0's plug-in (gainbot) refused it"),
            std::string::npos)
      << bad.Err;
  EXPECT_FALSE(fs::exists(fs::path(work) / "bad")) << "no run started";
}

// Names beside those CMake keeps (PROJECT, CMAKE_...) configure, build and
// load under their own names.
TEST_F(Package, PlugInsNamedLikeCMakesOwnNamesBuild) {
  for (const char* name : {"Project", "CMAKEbot"}) {
    SCOPED_TRACE(name);
    const fs::path folder = Root / name;
    const CProgramResult scaffold =
        RunProgram(Program(), {"new-plugin", name, folder.string()}, (Root / "work").string());
    ASSERT_EQ(scaffold.ExitCode, 0) << scaffold.Err;
    ASSERT_NO_FATAL_FAILURE(Build(folder));
    const std::string library = (folder / "build" / (std::string(name) + ".so")).string();
    ASSERT_NO_FATAL_FAILURE(ExpectPlugin(library));
    EXPECT_NE(Info(library).find("name:         " + std::string(name) + "\n"), std::string::npos);
  }
}

TEST_F(Package, TheInstalledBraitenbergExampleBuildsFromACopyAndMoves) {
  const fs::path folder = Root / "braitenberg";
  fs::copy(Prefix + "/share/doc/trivane/examples/braitenberg", folder);
  ASSERT_NO_FATAL_FAILURE(Build(folder));
  const std::string library = (folder / "build/braitenberg.so").string();
  ASSERT_NO_FATAL_FAILURE(ExpectPlugin(library));
  std::string summary;
  const CMotion m = Run(library, "", "run-braitenberg", summary);
  EXPECT_GT(m.Distance, 5.0) << summary;
  EXPECT_NE(Info(library).find("name:         braitenberg\n"), std::string::npos);
}

}  // namespace
