// The folder each plug-in object is told at its creation (TRIVANE_FOLDER):
// the real plug-ins take it up and write there whatever the current
// directory is, and the run enters a robot's folder around the calls only of
// a plug-in that did not.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "PluginConfig.h"
#include "PluginEnvironment.h"
#include "PluginLoader.h"
#include "Run.h"
#include "TempDir.h"
#include "TestPaths.h"

namespace fs = std::filesystem;

namespace {

std::string RealPlugin(const std::string& name) {
  return std::string(TRIVANE_PLUGIN_DIR) + "/" + name + ".so";
}

std::vector<std::string> FilesIn(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// One object driven by hand: every sensor at a collision's distance, so that
// the genetic plug-in's runs end at once and a generation passes in 20 Steps.
void StepAgainstAWall(TrivaneInterface* object, int steps) {
  SensorRecord sensors[8] = {};
  for (SensorRecord& s : sensors) s.distance = 0.01;
  BodyRecord body{};
  object->SetSensors(sensors, 8);
  object->SetBody(&body);
  for (int i = 0; i < steps; ++i) object->Step(10);
  // Released while its records still exist.
}

struct CFolderCase {
  const char* Library;
  CVariableList Variables;
  std::vector<std::string> Created;   // in the told folder right after creation
  std::vector<std::string> Released;  // in it after a generation and the release
};

}  // namespace

TEST(RobotFolder, OurPlugInsWriteIntoTheFolderTheyAreToldAndSaySo) {
  const CFolderCase cases[] = {
      {"DLL_Umbra", {}, {}, {}},
      // A relative file name is taken in the folder too.
      {"DLL_Pelomar_Khepera2",
       {{kClockVariable, "simulated:5000"}, {kSaveBestVariable, "best.csv"}},
       {"5000.csv"},
       {"5000.csv", "best.csv", "log"}},
      {"DLL_Pelomar_Khepera1",
       {{kClockVariable, "simulated:6000"}, {kGenerationLogVariable, "1"}},
       {"6000.csv"},
       {"6000.csv"}},
  };
  for (const CFolderCase& c : cases) {
    SCOPED_TRACE(c.Library);
    // The process's directory is elsewhere: nothing may land in it.
    CTempWorkingDir elsewhere("trivane-folder-test");
    ASSERT_FALSE(elsewhere.Path().empty());
    const std::string told = elsewhere.Path() + "/told";
    fs::create_directory(told);
    CPluginModules modules;
    std::string error;
    CPluginObject object;
    {
      CPluginEnvironment environment(c.Variables);
      environment.TellFolder(told);
      object = modules.Create(RealPlugin(c.Library), error);
      ASSERT_TRUE(object) << error;
      EXPECT_TRUE(environment.FolderAccepted());
      EXPECT_TRUE(environment.Ignored().empty()) << JoinNames(environment.Ignored());
    }
    EXPECT_EQ(FilesIn(told), c.Created);
    StepAgainstAWall(object.get(), 20);
    object.reset();
    EXPECT_EQ(FilesIn(told), c.Released);
    EXPECT_EQ(FilesIn(elsewhere.Path()), std::vector<std::string>{"told"});
  }
}

TEST(RobotFolder, AFolderIsAcceptedOnlyWhenGivenAndListed) {
  struct CCase {
    const char* Folder;    // told, or "" for none
    const char* Accepted;  // TRIVANE_ACCEPTED as the plug-in leaves it, or null
    bool Taken;
  } cases[] = {
      {"/tmp/a", "TRIVANE_FOLDER", true},   {"/tmp/a", "TRIVANE_SEED,TRIVANE_FOLDER", true},
      {"/tmp/a", "TRIVANE_SEED", false},    {"/tmp/a", "", false},
      {"/tmp/a", nullptr, false},  // a plug-in that reads no variable sets nothing
      {"/tmp/a", "TRIVANE_FOLDERS", false}, {"", "TRIVANE_FOLDER", false},
  };
  for (const CCase& c : cases) {
    SCOPED_TRACE(std::string(c.Folder) + " " + (c.Accepted ? c.Accepted : "(unset)"));
    CPluginEnvironment environment({});
    environment.TellFolder(c.Folder);
    const char* seen = std::getenv(kFolderVariable);
    EXPECT_EQ(seen ? std::string(seen) : std::string(), c.Folder);
    if (c.Accepted != nullptr) ::setenv(kAcceptedVariable, c.Accepted, 1);
    EXPECT_EQ(environment.FolderAccepted(), c.Taken);
  }
  EXPECT_EQ(std::getenv(kFolderVariable), nullptr);
  EXPECT_EQ(std::getenv(kAcceptedVariable), nullptr);
}

// Umbra and genetic take the folder up; the test plug-in that appends each
// Step's tick to "steps" in the current directory reads no variable.
TEST(RobotFolder, TheRunEntersTheFolderOnlyOfAPlugInThatDidNotTakeItUp) {
  CTempWorkingDir dir("trivane-folder-run");
  ASSERT_FALSE(dir.Path().empty());
  const std::string steplog = TestPlugin("steplog");
  std::ofstream(dir.Path() + "/three.json")
      << "{\"robots\": [{\"start\": [-6, -6], \"plugin\": \"umbra\"}, {\"start\": [0, -6], "
         "\"plugin\": \"" +
             steplog + "\"}, {\"start\": [6, -6], \"plugin\": \"genetic\"}]}";
  const std::string runDir = dir.Path() + "/run";
  fs::create_directory(runDir);
  ASSERT_EQ(::chdir(runDir.c_str()), 0);
  CRun run;
  std::string error;
  ASSERT_TRUE(run.Prepare(dir.Path() + "/three.json", "", error)) << error;
  ASSERT_TRUE(run.CreateRobots(10, nullptr, nullptr, runDir, error)) << error;
  const CSimulation& sim = run.Simulation();
  EXPECT_LT(sim.Robot(0).Folder, 0) << "umbra is entered nowhere";
  EXPECT_GE(sim.Robot(1).Folder, 0) << "the plug-in that ignores its folder is entered";
  EXPECT_LT(sim.Robot(2).Folder, 0) << "genetic is entered nowhere";
  EXPECT_EQ(fs::current_path(), fs::path(runDir));
  ASSERT_TRUE(run.Tick(3));
  run.Release();
  EXPECT_EQ(ReadFile(runDir + "/robot-1/steps"), "1\n2\n3\n");
  EXPECT_FALSE(fs::exists(runDir + "/steps"));
  EXPECT_EQ(FilesIn(runDir + "/robot-0"), std::vector<std::string>{});
  EXPECT_EQ(FilesIn(runDir + "/robot-2").size(), 1u) << "the genetic plug-in's log";
}
