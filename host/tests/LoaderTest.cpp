/*
 * Drives the plug-in loader from finding a file to releasing its objects, and checks the exact
 * error text where a step fails. Opening a library and creating its object are separate steps, so
 * a library can pass the first and still fail the second. Failures come back as false or null with
 * the cause in the caller's string.
 */
#include <gtest/gtest.h>

#include "PluginLoader.h"
#include "TestPaths.h"

namespace {

struct CBadPlugin {
  const char* Name;
  std::string Path;
  const char* Message;  // after the path
};

TEST(PluginLoader, BadLibrariesAreRefusedWithTheirCause) {
  const CBadPlugin cases[] = {
      {"no export", TestPlugin("noexport"),
       ": not a plug-in: the library has no GetTrivaneInterface export"},
      {"not a library", std::string(TRIVANE_SOURCE_DIR) + "/host/CMakeLists.txt",
       ": cannot load the library: "},
  };
  for (const CBadPlugin& c : cases) {
    SCOPED_TRACE(c.Name);
    CPluginModule library;
    std::string error;
    EXPECT_FALSE(library.Open(c.Path, error));
    // rfind with position 0 can match only at the start, so this is a prefix test: the second
    // case's message ends in a colon and the text after it is left open.
    EXPECT_EQ(error.rfind(c.Path + c.Message, 0), 0u) << error;
  }
  CPluginModule library;
  std::string error;
  // The export exists here, so Open succeeds and the null shows up only when Create calls it.
  ASSERT_TRUE(library.Open(TestPlugin("null"), error)) << error;
  EXPECT_EQ(library.Create(error), nullptr);
  EXPECT_EQ(error, TestPlugin("null") + ": GetTrivaneInterface returned no object (null)");
}

TEST(PluginLoader, NamesResolveToFilesOrSayWhyNot) {
  std::string path, error;
  EXPECT_FALSE(ResolvePlugin("/no/such/plugin.so", "", path, error));
  EXPECT_EQ(error,
            "plug-in \"/no/such/plugin.so\": no such file (/no/such/plugin.so), and not one of "
            "the short names umbra, genetic, survival");
  EXPECT_FALSE(ResolvePlugin("bogus", "", path, error));
  ASSERT_TRUE(ResolvePlugin("HostTest_straight.so", TRIVANE_PLUGIN_DIR, path, error)) << error;
  EXPECT_EQ(path, TestPlugin("straight"));
  EXPECT_EQ(PluginFileForShortName("umbra"), "DLL_Umbra.so");
  EXPECT_EQ(PluginFileForShortName("genetic"), "DLL_Pelomar_Khepera2.so");
  EXPECT_EQ(PluginFileForShortName("survival"), "DLL_Pelomar_Khepera1.so");
  // Short names are case-sensitive, and an unknown one gives an empty string.
  EXPECT_EQ(PluginFileForShortName("Umbra"), "");
}

TEST(PluginLoader, OneLibraryServesSeveralIndependentObjectsReleasedOnce) {
  std::string error;
  CPluginObjects objects;
  TrivaneInterface* a = objects.Create(TestPlugin("straight"), error);
  TrivaneInterface* b = objects.Create(TestPlugin("straight"), error);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  // Both objects must be alive together for differing addresses to prove they are separate.
  EXPECT_NE(a, b);
  EXPECT_EQ(IdentityLine(a), "HostTest 0.1 by host tests: a plug-in for the host's tests");
  EXPECT_EQ(objects.Count(), 2u);
  objects.ReleaseAll();
  EXPECT_EQ(objects.Count(), 0u);
  objects.ReleaseAll();  // nothing left to release twice
}

}  // namespace
