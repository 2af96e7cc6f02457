// A build without the windows and pictures (TRIVANE_GUI off): the headless
// commands run every real plug-in and write everything but the pictures,
// and the commands that need a module it lacks say that the build has none.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "CliFiles.h"
#include "ProgramRunner.h"

namespace fs = std::filesystem;

namespace {

// Follows a module's file name in the error text. The window commands' output is compared with it
// whole, so any change to the program's wording has to be made here as well.
const std::string kNotBuilt =
    ": not part of this build (configured with TRIVANE_GUI=OFF: no windows, no pictures)";

// Asking for --help makes no difference: with or without it the command exits with 1, prints the
// one error line and leaves standard output empty.
TEST(HeadlessBuild, TheWindowCommandsSayTheBuildHasNoWindows) {
  const std::string dir = WorkDir("headless-window-commands");
  for (const char* command : {"gui", "replay", "serve"}) {
    SCOPED_TRACE(command);
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{command}, std::vector<std::string>{command, "--help"}}) {
      const CProgramResult r = RunProgram(kProgram, args, dir);
      EXPECT_EQ(r.ExitCode, 1);
      EXPECT_EQ(r.Err, "trivane-sim: trivane-window.so" + kNotBuilt + "\n");
      EXPECT_EQ(r.Out, "");
    }
  }
}

TEST(HeadlessBuild, EachRealPluginRunsAndWritesAllButThePictures) {
  struct Case {
    const char* Short;
    const char* Name;
  };
  const Case cases[] = {{"umbra", "UMBRAM"}, {"genetic", "Brutgarten"}, {"survival", "GA_VIGIL"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Short);
    const std::string dir = WorkDir(std::string("headless-") + c.Short);
    const CProgramResult r =
        RunProgram(kProgram, {"run", c.Short, "--ticks", "300", "--out", "out", "--quiet"}, dir);
    // Stops the whole test, not just this round of the loop, so after one plug-in fails to run the
    // later ones are not tried.
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    EXPECT_EQ(r.Err, "");
    EXPECT_NE(r.Out.find(std::string("plug-in:      ") + c.Name), std::string::npos) << r.Out;
    EXPECT_NE(r.Out.find("pictures:     none\n"), std::string::npos) << r.Out;
    EXPECT_TRUE(fs::exists(dir + "/out/trace.csv"));
    EXPECT_TRUE(fs::exists(dir + "/out/summary.json"));
    EXPECT_FALSE(fs::exists(dir + "/out/arena.png"));
  }
}

TEST(HeadlessBuild, APlotNeedsThePictureModule) {
  const std::string dir = WorkDir("headless-plot");
  // A header and one generation's row give the command something to draw, so it gets as far as the
  // picture. The expected picture name is the input's with its ending changed: 1700000000.csv
  // gives 1700000000.png.
  Write(dir + "/1700000000.csv",
        "\"Generation\",\"Average\",\"SDev\",\"Max\",\"sec\"\n1, 0.500000, 0.250000, 1.000000, 42 "
        "\n");
  const CProgramResult r = RunProgram(kProgram, {"plot", "1700000000.csv"}, dir);
  EXPECT_EQ(r.ExitCode, 1);
  EXPECT_NE(r.Err.find("1700000000.png: cannot draw the picture: trivane-pictures.so" + kNotBuilt),
            std::string::npos)
      << r.Err;
  EXPECT_FALSE(fs::exists(dir + "/1700000000.png"));
}

TEST(HeadlessBuild, ABatchCollectsItsResultsWithoutPlots) {
  const std::string dir = WorkDir("headless-batch");
  Write(dir + "/e.json",
        R"({ "plugin": "genetic", "world": "default", "generations": 1, "seeds": [1, 2],)"
        R"( "trace_every": 100 })");
  // Relative names such as e.json and b are resolved in dir, the folder the program is run in,
  // which is why the results are looked for under dir/b.
  const CProgramResult r =
      RunProgram(kProgram, {"batch", "e.json", "--out", "b", "--jobs", "2"}, dir);
  ASSERT_EQ(r.ExitCode, 0) << r.Out << r.Err;
  EXPECT_NE(r.Out.find("pictures:     none (this build has no pictures)\n"), std::string::npos)
      << r.Out;
  const std::string csv = ReadAll(dir + "/b/batch.csv");
  // Three line ends are the header and one row for each of the two seeds.
  EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 3) << csv;
  EXPECT_EQ(csv.find("failed"), std::string::npos) << csv;
  // Looks at the entries directly in b; the iterator does not go down into subfolders.
  for (const auto& entry : fs::directory_iterator(dir + "/b"))
    EXPECT_NE(entry.path().extension(), ".png") << entry.path();
}

}  // namespace
