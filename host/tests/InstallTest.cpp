// The installed layout: `cmake --install` into a fresh prefix, then the
// installed program runs each plug-in by its short name, and each installed
// plug-in loads on its own (this test program does not link the window
// layer, so a plug-in that needs it must find it from where it is installed).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "PluginKit.h"
#include "ProgramRunner.h"

namespace fs = std::filesystem;

namespace {

// A fresh installation under the build folder; each test has its own, since
// CTest runs them side by side.
std::string Install(const std::string& name) {
  const std::string prefix = std::string(TRIVANE_BUILD_DIR) + "/install-tests/" + name;
  fs::remove_all(prefix);
  fs::remove_all(prefix + "-work");  // earlier runs' folders
  const CProgramResult r = RunProgram(
      TRIVANE_CMAKE, {"--install", TRIVANE_BUILD_DIR, "--prefix", prefix}, prefix + "-work");
  EXPECT_EQ(r.ExitCode, 0) << r.Out << r.Err;
  return prefix;
}

struct CInstalledPlugin {
  const char* ShortName;
  const char* File;
  const char* Name;
};

constexpr CInstalledPlugin kPlugins[] = {
    {"umbra", "DLL_Umbra", "UMBRAM"},
    {"genetic", "DLL_Pelomar_Khepera2", "Brutgarten"},
    {"survival", "DLL_Pelomar_Khepera1", "GA_VIGIL"},
};

TEST(Install, EachInstalledPlugInLoadsOnItsOwnAndSteps) {
  const std::string prefix = Install("alone");
  for (const CInstalledPlugin& p : kPlugins) {
    SCOPED_TRACE(p.File);
    CPluginLibrary library;
    ASSERT_TRUE(library.Open(prefix + "/" TRIVANE_INSTALL_DIR "/plugins/" + p.File + ".so"))
        << library.Error();
    CPluginRobot robot(library.Create());
    ASSERT_TRUE(robot.IsValid());
    EXPECT_STREQ(robot->GetName(), p.Name);
    for (int i = 0; i < 5; ++i) robot.Step(10);
  }
}

TEST(Install, ThePlugInFolderHoldsTheThreePlugInsAndNoTestFixture) {
  const std::string prefix = Install("tree");
  std::vector<std::string> files;
  for (const auto& entry : fs::directory_iterator(prefix + "/" TRIVANE_INSTALL_DIR "/plugins"))
    files.push_back(entry.path().filename().string());
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (std::vector<std::string>{"DLL_Pelomar_Khepera1.so", "DLL_Pelomar_Khepera2.so",
                                             "DLL_Umbra.so"}));
}

TEST(Install, TheInstalledProgramRunsEachPlugInByItsShortName) {
  const std::string prefix = Install("program");
  for (const CInstalledPlugin& p : kPlugins) {
    SCOPED_TRACE(p.ShortName);
    const CProgramResult r = RunProgram(
        prefix + "/bin/trivane-sim",
        {"run", p.ShortName, "--ticks", "200", "--quiet", "--out", p.ShortName}, prefix + "-work");
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    EXPECT_NE(r.Out.find(p.Name), std::string::npos) << r.Out;
    const CProgramResult info =
        RunProgram(prefix + "/bin/trivane-sim", {"info", p.ShortName}, prefix + "-work");
    ASSERT_EQ(info.ExitCode, 0) << info.Err;
    EXPECT_NE(info.Out.find("file:         " + fs::canonical(prefix).string() +
                            "/" TRIVANE_INSTALL_DIR "/plugins/" + p.File + ".so\n"),
              std::string::npos)
        << info.Out;
  }
}

}  // namespace

namespace {

// What bash offers after the words typed so far, with the installed completion loaded.
std::vector<std::string> Completions(const std::string& prefix, const std::string& typed) {
  const std::string script = "source '" + prefix +
                             "/share/bash-completion/completions/trivane-sim'\n"
                             "COMP_WORDS=(" +
                             typed +
                             ")\n"
                             "COMP_CWORD=$((${#COMP_WORDS[@]} - 1))\n"
                             "_trivane_sim\n"
                             "printf '%s\\n' \"${COMPREPLY[@]}\" | sort\n";
  const CProgramResult r = RunProgram("/bin/bash", {"-c", script}, prefix + "-work");
  EXPECT_EQ(r.ExitCode, 0) << r.Err;
  std::vector<std::string> words;
  std::istringstream lines(r.Out);
  for (std::string w; std::getline(lines, w);)
    if (!w.empty()) words.push_back(w);
  return words;
}

TEST(Install, BashCompletesTheCommandsAndEachCommandsOptions) {
  const std::string prefix = Install("completion");
  using W = std::vector<std::string>;
  const struct {
    const char* Typed;
    W Offered;
  } cases[] = {
      {"trivane-sim ba", W{"batch"}},
      {"trivane-sim r", W{"replay", "run"}},
      {"trivane-sim --v", W{"--version"}},
      {"trivane-sim run --trace-", W{"--trace-every", "--trace-gzip", "--trace-true-distances"}},
      {"trivane-sim run gen", W{"genetic"}},
      {"trivane-sim run --world ''", W{}},  // a file name, left to bash
      {"trivane-sim serve --sp", W{"--speedup"}},
      {"trivane-sim batch --sl", W{"--slurm"}},
      {"trivane-sim replay --h", W{"--help"}},
      {"trivane-sim plot --o", W{"--out"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Typed);
    EXPECT_EQ(Completions(prefix, c.Typed), c.Offered);
  }
  // Every option completion offers for run is one its help describes.
  const std::string help =
      RunProgram(prefix + "/bin/trivane-sim", {"run", "--help"}, prefix + "-work").Out;
  for (const std::string& option : Completions(prefix, "trivane-sim run --"))
    EXPECT_NE(help.find(option), std::string::npos) << option;
  EXPECT_GT(Completions(prefix, "trivane-sim run --").size(), 10u);
}

}  // namespace
