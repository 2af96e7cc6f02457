// `trivane-sim new-plugin` from the built program: what it writes, and what
// it refuses without touching anything.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "ProgramRunner.h"
#include "TestFiles.h"

namespace fs = std::filesystem;

namespace {

// The tests start this program as a separate process, so they judge it by its exit code, its
// output and the files it leaves behind.
const std::string kProgram = std::string(TRIVANE_BIN_DIR) + "/trivane-sim";

// Empties the folder first, because entries left by an earlier run would turn a write into an
// "already exists" refusal or upset the exact listings below. Each test passes its own name, so
// the tests can run side by side.
std::string WorkDir(const std::string& name) {
  const std::string dir = std::string(TRIVANE_BUILD_DIR) + "/sdk-tests/scaffold/" + name;
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

TEST(NewPlugin, WritesTheThreeFilesWithTheNameFilledIn) {
  const std::string dir = WorkDir("writes");
  // The relative DIR is resolved against the working folder `dir`. Its parents do not exist yet
  // and it ends in a slash, so one run covers both the making of parents and the handling of the
  // slash.
  const CProgramResult r = RunProgram(kProgram, {"new-plugin", "rover_2", "deep/er/rover/"}, dir);
  ASSERT_EQ(r.ExitCode, 0) << r.Err;
  const fs::path folder = fs::path(dir) / "deep/er/rover";
  // Entries sorts by byte value, so capitals come before small letters in the expected list.
  EXPECT_EQ(Entries(folder),
            (std::vector<std::string>{"CMakeLists.txt", "README.md", "rover_2.cpp"}));
  // Nothing left beside it: the folder was written under another name and renamed.
  EXPECT_EQ(Entries(folder.parent_path()), std::vector<std::string>{"rover"});
  const std::string cmake = ReadFile(folder / "CMakeLists.txt");
  EXPECT_NE(cmake.find("find_package(Trivane REQUIRED)"), std::string::npos) << cmake;
  EXPECT_NE(cmake.find("trivane_add_plugin(rover_2 SOURCES rover_2.cpp)"), std::string::npos);
  EXPECT_NE(ReadFile(folder / "rover_2.cpp").find("return \"rover_2\";"), std::string::npos);
  // Placeholders are written between @ signs, so a template that needs a literal @ in its text
  // would fail this check.
  for (const char* file : {"CMakeLists.txt", "README.md", "rover_2.cpp"})
    EXPECT_EQ(ReadFile(folder / file).find('@'), std::string::npos)
        << file << ": a placeholder left";
  // Run from a build folder, the program cannot name an installation.
  EXPECT_NE(r.Out.find("-DCMAKE_PREFIX_PATH=PREFIX"), std::string::npos) << r.Out;
  // Searching backwards from position 0 can match only at the very start, which makes this a
  // starts-with test.
  EXPECT_EQ(r.Out.rfind("wrote deep/er/rover/: ", 0), 0u) << r.Out;
}

// One refused command line. Message needs to be only a part of what is written to stderr.
struct CRefusal {
  const char* Name;
  std::vector<std::string> Args;
  int ExitCode;
  const char* Message;
};

TEST(NewPlugin, RefusesBadNamesAndExistingFoldersAndLeavesThemAlone) {
  const std::string dir = WorkDir("refusals");
  fs::create_directories(dir + "/taken");
  std::ofstream(dir + "/taken/notes.txt") << "mine\n";
  fs::create_directories(dir + "/empty");
  std::ofstream(dir + "/plain-file") << "mine\n";
  // Usage errors and bad names expect 2, a target that is already there expects 1. The last row
  // gives no DIR, so the name itself becomes the folder and meets `taken`.
  const CRefusal cases[] = {
      {"no name", {"new-plugin"}, 2, "trivane-sim new-plugin: which name?"},
      {"leading digit", {"new-plugin", "2bot"}, 2, "\"2bot\" is not a valid plug-in name"},
      {"dash", {"new-plugin", "my-bot"}, 2, "\"my-bot\" is not a valid plug-in name"},
      {"path as a name", {"new-plugin", "a/b"}, 2, "\"a/b\" is not a valid plug-in name"},
      {"empty name", {"new-plugin", ""}, 2, "a plug-in name cannot be empty"},
      {"a name CMake keeps", {"new-plugin", "install"}, 2, "\"install\" is a name CMake keeps"},
      {"unknown option", {"new-plugin", "--force", "bot"}, 2, "unknown option --force"},
      {"three operands", {"new-plugin", "bot", "x", "y"}, 2, "expects a name and at most one"},
      {"folder with files", {"new-plugin", "bot", "taken"}, 1, "taken: already exists"},
      {"empty folder", {"new-plugin", "bot", "empty"}, 1, "empty: already exists"},
      {"file in the way", {"new-plugin", "bot", "plain-file"}, 1, "plain-file: already exists"},
      {"default folder taken", {"new-plugin", "taken"}, 1, "taken: already exists"},
  };
  // The rows share one folder, so a refusal that left something behind would also disturb the rows
  // after it.
  for (const CRefusal& c : cases) {
    SCOPED_TRACE(c.Name);
    const CProgramResult r = RunProgram(kProgram, c.Args, dir);
    EXPECT_EQ(r.ExitCode, c.ExitCode);
    EXPECT_NE(r.Err.find(c.Message), std::string::npos) << r.Err;
    // The two dot files hold the captured output of the run. Beyond them only the three prepared
    // entries may exist, so a half-written or temporary folder fails here too.
    EXPECT_EQ(Entries(dir),
              (std::vector<std::string>{".stderr", ".stdout", "empty", "plain-file", "taken"}));
  }
  EXPECT_EQ(ReadFile(dir + "/taken/notes.txt"), "mine\n");
  EXPECT_EQ(Entries(dir + "/taken"), std::vector<std::string>{"notes.txt"});
  EXPECT_TRUE(fs::is_empty(dir + "/empty"));
  EXPECT_EQ(ReadFile(dir + "/plain-file"), "mine\n");
}

TEST(NewPlugin, HelpAndTheMainHelpNameTheCommand) {
  const std::string dir = WorkDir("help");
  // Help that is asked for exits with 0 and goes to stdout, unlike the missing name above, which
  // exits with 2 and writes to stderr.
  const CProgramResult help = RunProgram(kProgram, {"new-plugin", "--help"}, dir);
  EXPECT_EQ(help.ExitCode, 0);
  EXPECT_EQ(help.Out.rfind("Usage: trivane-sim new-plugin NAME [DIR]", 0), 0u) << help.Out;
  const CProgramResult main = RunProgram(kProgram, {"--help"}, dir);
  EXPECT_NE(main.Out.find("new-plugin NAME [DIR]"), std::string::npos) << main.Out;
}

}  // namespace
