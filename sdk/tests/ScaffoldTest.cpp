// `trivane-sim new-plugin` from the built program: what it writes, and what
// it refuses without touching anything.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "ProgramRunner.h"
#include "TestFiles.h"

namespace fs = std::filesystem;

namespace {

const std::string kProgram = std::string(TRIVANE_BIN_DIR) + "/trivane-sim";

// Empties the folder left by an earlier run before making it again, because the tests compare
// whole directory listings and a stale entry would fail them. Each test passes its own name, so
// one test never wipes another's folder.
std::string WorkDir(const std::string& name) {
  const std::string dir = std::string(TRIVANE_BUILD_DIR) + "/sdk-tests/scaffold/" + name;
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

// DIR has parents that do not exist yet and ends in a slash, so this one run covers making the
// parents and handling a path whose last component is empty.
TEST(NewPlugin, WritesTheThreeFilesWithTheNameFilledIn) {
  const std::string dir = WorkDir("writes");
  const CProgramResult r = RunProgram(kProgram, {"new-plugin", "rover_2", "deep/er/rover/"}, dir);
  ASSERT_EQ(r.ExitCode, 0) << r.Err;
  const fs::path folder = fs::path(dir) / "deep/er/rover";
  EXPECT_EQ(Entries(folder),
            (std::vector<std::string>{"CMakeLists.txt", "README.md", "rover_2.cpp"}));
  // Nothing left beside it: the folder was written under another name and renamed.
  EXPECT_EQ(Entries(folder.parent_path()), std::vector<std::string>{"rover"});
  const std::string cmake = ReadFile(folder / "CMakeLists.txt");
  EXPECT_NE(cmake.find("find_package(Trivane REQUIRED)"), std::string::npos) << cmake;
  EXPECT_NE(cmake.find("trivane_add_plugin(rover_2 SOURCES rover_2.cpp)"), std::string::npos);
  EXPECT_NE(ReadFile(folder / "rover_2.cpp").find("return \"rover_2\";"), std::string::npos);
  // The check is for a bare '@', not for the known placeholders, so it also catches a misspelt
  // one. In turn, no template may put a literal '@' into its text.
  for (const char* file : {"CMakeLists.txt", "README.md", "rover_2.cpp"})
    EXPECT_EQ(ReadFile(folder / file).find('@'), std::string::npos)
        << file << ": a placeholder left";
  // Run from a build folder, the program cannot name an installation.
  EXPECT_NE(r.Out.find("-DCMAKE_PREFIX_PATH=PREFIX"), std::string::npos) << r.Out;
  // rfind with position 0 matches only at the start of the text. The slash typed after DIR must
  // not be doubled in the message.
  EXPECT_EQ(r.Out.rfind("wrote deep/er/rover/: ", 0), 0u) << r.Out;
}

// One refused command line. Message is a fragment looked for anywhere in stderr; ExitCode tells a
// usage error (2) from a folder that could not be written (1).
struct CRefusal {
  const char* Name;
  std::vector<std::string> Args;
  int ExitCode;
  const char* Message;
};

// All cases share one folder, prepared with a filled folder, an empty one and a plain file, so
// each refusal is also checked for side effects on the others' targets.
TEST(NewPlugin, RefusesBadNamesAndExistingFoldersAndLeavesThemAlone) {
  const std::string dir = WorkDir("refusals");
  fs::create_directories(dir + "/taken");
  std::ofstream(dir + "/taken/notes.txt") << "mine\n";
  fs::create_directories(dir + "/empty");
  std::ofstream(dir + "/plain-file") << "mine\n";
  // Without DIR the name itself is the folder. In the last case "taken" is therefore a valid name
  // whose folder exists, which gives exit code 1 where a bad name gives 2.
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
  for (const CRefusal& c : cases) {
    SCOPED_TRACE(c.Name);
    const CProgramResult r = RunProgram(kProgram, c.Args, dir);
    EXPECT_EQ(r.ExitCode, c.ExitCode);
    EXPECT_NE(r.Err.find(c.Message), std::string::npos) << r.Err;
    // The two dot files hold the output of the program run here; the other three were prepared
    // above. A folder "bot" left half written, or a temporary one beside it, would show up as an
    // extra entry.
    EXPECT_EQ(Entries(dir),
              (std::vector<std::string>{".stderr", ".stdout", "empty", "plain-file", "taken"}));
  }
  // The listings in the loop compare names only, so contents are checked here, once after all the
  // refusals.
  EXPECT_EQ(ReadFile(dir + "/taken/notes.txt"), "mine\n");
  EXPECT_EQ(Entries(dir + "/taken"), std::vector<std::string>{"notes.txt"});
  EXPECT_TRUE(fs::is_empty(dir + "/empty"));
  EXPECT_EQ(ReadFile(dir + "/plain-file"), "mine\n");
}

// One name tried without DIR, so an accepted name leaves a folder of that same name in the working
// folder.
struct CNameCase {
  const char* Name;
  const char* Refusal;  // the message's end, or null: the name is accepted
};

// Names CMake keeps for itself are refused before anything is written
// (project(CMAKE) loses CMAKE_VERSION, and find_package then fails with
// "CMake >= 2.8.3 required"); names that only look like them are accepted.
TEST(NewPlugin, NamesCMakeKeepsAreRefusedAndTheirNeighboursAccepted) {
  const std::string dir = WorkDir("cmake-names");
  const char* const prefix = ": it reserves names that begin with CMAKE_ or _CMAKE_, in any case";
  // The neighbours pin down the edges of each rule. CMAKE is refused in any case, but PROJECT only
  // in capitals. A command's name counts only after an underscore and up to the end or another
  // underscore: "_SET" and "_find_package_x" are refused, "_settings" and "message" are not.
  const CNameCase cases[] = {
      {"CMAKE",
       ": project(CMAKE) would set CMAKE_VERSION and CMAKE_SOURCE_DIR, which CMake "
       "keeps for its own variables; choose another"},
      {"cmake", ": project(cmake) would set cmake_VERSION"},
      {"_CMake", ": project(_CMake) would set _CMake_VERSION"},
      {"PROJECT", ": project(PROJECT) would set PROJECT_VERSION and PROJECT_SOURCE_DIR"},
      {"CMAKE_bot", prefix},
      {"cmake_bot", prefix},
      {"CMake_CURRENT", prefix},
      {"_CMAKE_x", prefix},
      {"_cmake_", prefix},
      {"preinstall", "; choose another"},
      {"_message", ": it reserves an underscore followed by a command's name (here message)"},
      {"_SET", "(here set)"},
      {"_find_package_x", "(here find_package)"},
      {"Project", nullptr},
      {"project", nullptr},
      {"PROJECT_bot", nullptr},
      {"CMAKEbot", nullptr},
      {"bot_CMAKE_", nullptr},
      {"cmakes", nullptr},
      {"_settings", nullptr},
      {"message", nullptr},
      {"_", nullptr},
      {"Trivane", nullptr},
  };
  // The listing expected so far. It grows with each accepted name, since the cases share one
  // folder. "Project" and "project" must become two folders, so the test needs a file system that
  // tells case apart.
  std::vector<std::string> written = {".stderr", ".stdout"};
  for (const CNameCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const CProgramResult r = RunProgram(kProgram, {"new-plugin", c.Name}, dir);
    if (c.Refusal) {
      EXPECT_EQ(r.ExitCode, 2);
      const std::string message = "trivane-sim new-plugin: \"" + std::string(c.Name) +
                                  "\" is a name CMake keeps for itself";
      // The common opening must start stderr, while the case's own part may stand anywhere after
      // it, so a case can give as little as "(here set)".
      EXPECT_EQ(r.Err.rfind(message, 0), 0u) << r.Err;
      EXPECT_NE(r.Err.find(c.Refusal), std::string::npos) << r.Err;
    } else {
      EXPECT_EQ(r.ExitCode, 0) << r.Err;
      written.push_back(c.Name);
      // Entries sorts by character code, so the expected list is sorted the same way: capitals
      // come before small letters, and "PROJECT_bot" before "Project" before "project".
      std::sort(written.begin(), written.end());
    }
    // Checked after every case, so a refused name that still wrote something fails under its own
    // trace and not at the end.
    EXPECT_EQ(Entries(dir), written);
  }
}

// Asking for help is a success: exit code 0 and the text on stdout, not stderr. The command's own
// help must open with the usage line; the main help has to mention the command somewhere.
TEST(NewPlugin, HelpAndTheMainHelpNameTheCommand) {
  const std::string dir = WorkDir("help");
  const CProgramResult help = RunProgram(kProgram, {"new-plugin", "--help"}, dir);
  EXPECT_EQ(help.ExitCode, 0);
  EXPECT_EQ(help.Out.rfind("Usage: trivane-sim new-plugin NAME [DIR]", 0), 0u) << help.Out;
  const CProgramResult main = RunProgram(kProgram, {"--help"}, dir);
  EXPECT_NE(main.Out.find("new-plugin NAME [DIR]"), std::string::npos) << main.Out;
}

}  // namespace
