// The crash net: a fault inside a plug-in call on the calling thread becomes
// a fault of the plug-in; a fault on any other thread stays the process's own.
#include <gtest/gtest.h>

#include <csignal>
#include <thread>

#include "PluginCall.h"

TEST(PluginCall, AFaultInsideTheCallBecomesThePluginsFault) {
  CCrashNet net;
  for (int signal : {SIGSEGV, SIGFPE}) {
    SCOPED_TRACE(signal);
    try {
      CallPlugin([](void* s) { std::raise(*static_cast<int*>(s)); }, &signal);
      ADD_FAILURE() << "no fault";
    } catch (const CPluginFault& fault) {
      EXPECT_EQ(fault.Signal, signal);
    }
  }
  // The net still holds after a caught fault.
  int ran = 0;
  CallPlugin([](void* r) { ++*static_cast<int*>(r); }, &ran);
  EXPECT_EQ(ran, 1);
}

TEST(PluginCallDeathTest, AFaultOnAnotherThreadDuringACallEndsTheProcess) {
  EXPECT_EXIT(
      {
        CCrashNet net;
        CallPlugin(
            [](void*) {
              std::thread other([] { std::raise(SIGSEGV); });
              other.join();
            },
            nullptr);
        std::_Exit(0);
      },
      testing::KilledBySignal(SIGSEGV), "");
}
