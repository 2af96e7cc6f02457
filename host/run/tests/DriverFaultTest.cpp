// One fault policy for every front end: a plug-in that crashes, throws or
// ends the process in Step is named in the same words, with the same exit
// status, by the run command and by the window (the Python module's part is
// in python/tests/test_plugin_faults.py). Each runs the real program on the
// real test plug-ins.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "ProgramRunner.h"
#include "TestPaths.h"

namespace {

std::string Program() { return std::string(TRIVANE_BIN_DIR) + "/trivane-sim"; }

std::string WorkDir(const std::string& name) {
  const std::string dir = std::string(TRIVANE_BUILD_DIR) + "/host-run-tests/" + name;
  std::filesystem::remove_all(dir);
  return dir;
}

TEST(DriverFault, TheRunAndTheWindowNameAFailingPluginInTheSameWords) {
  const struct {
    const char* Mode;
    std::string What;
    std::string RunEnding;     // what the run command says after the fault
    std::string WindowEnding;  // what the window says after it
  } cases[] = {
      {"crash", "crashed with a bad memory access (SIGSEGV)", "; the run did not finish\n", "\n"},
      {"throw", "threw an exception: the test plug-in gives up", "; the run did not finish\n",
       "\n"},
      {"exit", "ended the process",
       "; the run did not finish (trace: ", "; the simulation did not finish\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Mode);
    const std::string fault = "trivane-sim: robot 0's plug-in " + TestPlugin(c.Mode) + " " +
                              c.What + " in Step at tick 50";
    const std::string dir = WorkDir(c.Mode);
    const CProgramResult run = RunProgram(
        Program(), {"run", TestPlugin(c.Mode), "--ticks", "100", "--quiet", "--out", "o"},
        dir + "/run");
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_EQ(run.Err.rfind(fault + c.RunEnding, 0), 0u) << run.Err;
    const CProgramResult window = RunProgram(
        Program(), {"gui", TestPlugin(c.Mode), "--screenshot", "shot.png", "--ticks", "100"},
        dir + "/gui");
    EXPECT_EQ(window.ExitCode, 1);
    EXPECT_EQ(window.Err, fault + c.WindowEnding);
  }
}

}  // namespace
