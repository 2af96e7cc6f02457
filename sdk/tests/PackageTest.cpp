// The package as a user meets it: `cmake --install` into a fresh prefix;
// the installed program scaffolds a plug-in; the plug-in and a copy of the
// installed Braitenberg example are configured against that prefix alone, built, run
// headless by the installed program, which must see them move, and named
// by `info`.
#include <gtest/gtest.h>

#include <filesystem>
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
