/*
 * Checks how CWorkingDirectory moves the process's current directory and puts it back. Each test
 * notes the starting path, moves about in an inner scope and looks again after that scope, because
 * the way back is taken when the guard is destroyed.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "WorkingDirectory.h"

namespace {

namespace fs = std::filesystem;

TEST(WorkingDirectory, ReturnsWhereItWasMadeHoweverOftenItMoved) {
  const fs::path start = fs::current_path();
  const fs::path folder = fs::path(TRIVANE_BUILD_DIR) / "host-working-directory";
  fs::create_directories(folder / "inner");
  {
    CWorkingDirectory guard;
    EXPECT_EQ(guard.Original(), start.string());
    ASSERT_TRUE(guard.Enter(folder.string()));
    // Relative to the folder just entered, so one destruction has two moves to undo.
    ASSERT_TRUE(guard.Enter("inner"));
    EXPECT_EQ(fs::current_path(), folder / "inner");
    EXPECT_FALSE(guard.Enter("no-such-folder"));
    EXPECT_EQ(fs::current_path(), folder / "inner") << "a failed enter stays put";
  }
  EXPECT_EQ(fs::current_path(), start);
}

TEST(WorkingDirectory, AScratchFolderGoesWithWhatWasWrittenIntoIt) {
  const fs::path start = fs::current_path();
  // Declared outside the scope because the folder's removal can only be checked once the guard is
  // gone.
  fs::path scratch;
  {
    CWorkingDirectory guard;
    ASSERT_TRUE(guard.EnterScratch("trivane-working-directory-test"));
    scratch = fs::current_path();
    EXPECT_EQ(scratch.filename().string().rfind("trivane-working-directory-test-", 0), 0u)
        << scratch;
    fs::create_directories("log/deeper");
    std::ofstream("log/deeper/file.csv") << "1,\n";
  }
  EXPECT_EQ(fs::current_path(), start);
  EXPECT_FALSE(fs::exists(scratch)) << scratch;
}

}  // namespace
