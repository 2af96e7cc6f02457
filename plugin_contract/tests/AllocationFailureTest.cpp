// Each plug-in's GetTrivaneInterface when memory runs out while it makes the
// object: for every k, the k-th allocation of the call fails, and the call
// gives null instead of an incomplete object or an escaping std::bad_alloc.
// The sanitizer build also finds what a failed creation leaks.
#include <gtest/gtest.h>

#include "FailingAllocation.h"
#include "PluginKit.h"
#include "TempDir.h"

namespace {

TEST(AllocationFailure, EachPlugInGivesNullWhicheverAllocationFails) {
  // The learning plug-in writes its log in the working directory.
  const CTempWorkingDir dir("trivane-allocation");
  ASSERT_FALSE(dir.Path().empty());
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
