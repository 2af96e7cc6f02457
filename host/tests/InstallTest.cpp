// The installed layout: `cmake --install` into a fresh prefix, then the
// installed program runs each plug-in by its short name, and each installed
// plug-in loads on its own (this test program does not link the window
// layer, so a plug-in that needs it must find it from where it is installed).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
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
