// Each plug-in's GetTrivaneInterface when memory runs out while it makes the
// object: for every k, the k-th allocation of the call fails, and the call
// gives null instead of an incomplete object or an escaping std::bad_alloc.
// The sanitizer build also finds what a failed creation leaks.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "FailingAllocation.h"
#include "PluginKit.h"

namespace {

// A scratch working directory: the learning plug-in writes its log there.
class CScratchDir {
 public:
  CScratchDir() {
    char name[] = "/tmp/trivane-allocation-XXXXXX";
    if (::mkdtemp(name) != nullptr) Path = name;
    if (char* cwd = ::getcwd(nullptr, 0)) Previous = cwd, ::free(cwd);
    if (!Path.empty() && ::chdir(Path.c_str()) != 0) Path.clear();
  }
  ~CScratchDir() {
    if (!Previous.empty() && ::chdir(Previous.c_str()) != 0) return;
    if (!Path.empty()) std::system(("rm -rf '" + Path + "'").c_str());
  }
  CScratchDir(const CScratchDir&) = delete;
  CScratchDir& operator=(const CScratchDir&) = delete;
  std::string Path;
  std::string Previous;
};

TEST(AllocationFailure, EachPlugInGivesNullWhicheverAllocationFails) {
  CScratchDir dir;
  ASSERT_FALSE(dir.Path.empty());
  for (const char* name : {"DLL_Umbra", "DLL_Pelomar_Khepera2", "DLL_Pelomar_Khepera1"}) {
    SCOPED_TRACE(name);
    CPluginLibrary library;
    ASSERT_TRUE(library.Open(PluginPath(name))) << library.Error();
    long k = 1;
    for (;; ++k) {
      SCOPED_TRACE(k);
      ASSERT_LT(k, 100000) << "no end to the allocations of one creation";
      FailAllocation(k);
      TrivaneInterface* object = library.Create();
      const bool failed = StopFailing();
      if (!failed) {
        // The creation needed fewer than k allocations: it came out whole.
        CPluginRobot robot(object);
        ASSERT_TRUE(robot.IsValid());
        robot.Step(10);
        break;
      }
      EXPECT_EQ(object, nullptr);
      if (object != nullptr) object->Release();
    }
    EXPECT_GT(k, 1) << "the object itself is one allocation";
  }
}

}  // namespace
