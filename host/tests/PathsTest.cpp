// Paths made absolute: lexically against a base, or resolved to the real file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "Paths.h"
#include "TempDir.h"

namespace {

TEST(Paths, AbsoluteJoinsTheBaseAndNormalisesLexically) {
  CTempWorkingDir dir("trivane-paths");
  ASSERT_FALSE(dir.Path().empty());
  const std::string cwd = std::filesystem::current_path().string();
  struct Case {
    std::string Path, Base, Expected;
  } cases[] = {
      {"a/./b/../c", "/base", "/base/a/c"},
      {"/x/../y", "/base", "/y"},
      {"w.json", "", cwd + "/w.json"},
      {"w.json", "sub/dir", cwd + "/sub/dir/w.json"},
      {"../w.json", "/base/exp", "/base/w.json"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Path + " in " + c.Base);
    EXPECT_EQ(Absolute(c.Path, c.Base), c.Expected);
  }
}

TEST(Paths, RealPathResolvesLinksOfWhatExistsAndLeavesTheRest) {
  CTempWorkingDir dir("trivane-paths");
  ASSERT_FALSE(dir.Path().empty());
  std::filesystem::create_directories("x/y");
  std::filesystem::create_directory("a");
  std::ofstream("x/f") << "f";
  std::filesystem::create_directory_symlink("../x/y", "a/link");
  const std::string real = std::filesystem::current_path().string();
  // Through the link, ".." is the link target's parent, as realpath has it.
  EXPECT_EQ(RealPath("a/link/../f"), real + "/x/f");
  EXPECT_EQ(RealPath(dir.Path() + "/a/link"), real + "/x/y");
  // Lexically the same path is another file.
  EXPECT_EQ(Absolute("a/link/../f"), std::filesystem::current_path().string() + "/a/f");
  EXPECT_EQ(RealPath("a/missing"), "a/missing");
  EXPECT_EQ(RealPath(""), "");
}

}  // namespace
