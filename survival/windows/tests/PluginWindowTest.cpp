// The built survival plug-in through dlopen: ShowPanel opens the monitor in
// this process's application; Release leaves it; unloading takes it away.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QWidget>
#include <cstdlib>
#include <string>

#include "Application.h"
#include "PluginKit.h"

namespace {

const std::string kLibrary = PluginPath("DLL_Pelomar_Khepera1");

int CountWindows(const QString& title, bool visibleOnly) {
  int count = 0;
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (w->windowTitle() == title && (!visibleOnly || w->isVisible())) ++count;
  }
  return count;
}

TEST(SurvivalPluginWindowTest, ShowPanelOpensTheMonitorUntilTheLibraryGoes) {
  ASSERT_NE(winkit::EnsureApplication(), nullptr);
  CPluginLibrary library;
  ASSERT_TRUE(library.Open(kLibrary)) << library.Error();
  const QString title = QStringLiteral("Khepera Surviving");
  {
    CPluginRobot plugin(library.Create());
    ASSERT_TRUE(plugin.IsValid());
    EXPECT_EQ(CountWindows(title, false), 0);
    plugin->ShowPanel();
    EXPECT_EQ(CountWindows(title, true), 1);
    plugin.Step(100);
    plugin->ShowPanel();
    EXPECT_EQ(CountWindows(title, true), 1) << "shown again, not created again";
    plugin.Release();
    EXPECT_EQ(CountWindows(title, true), 1) << "Release ends nothing";
  }
  EXPECT_TRUE(library.Close());
  EXPECT_FALSE(CPluginLibrary::IsLoaded(kLibrary));
  winkit::FlushDestroyedWindows();
  EXPECT_EQ(CountWindows(title, false), 0);
}

// A host whose application ends before the process does, with the library
// still loaded and its monitor open: the application closes the window, the
// library's objects go at exit, and nothing is touched twice or left behind.
void HostRunsAndExitsWithTheMonitorOpen() {
  {
    int argc = 1;
    char name[] = "host";
    char* argv[] = {name, nullptr};
    CApplication app(argc, argv);
    // Opened with dlopen and never closed: the library stays until the process ends.
    void* library = dlopen(kLibrary.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) std::_Exit(3);
    using Factory = TrivaneInterface* (*)();
    auto factory = reinterpret_cast<Factory>(dlsym(library, "GetTrivaneInterface"));
    TrivaneInterface* plugin = factory != nullptr ? factory() : nullptr;
    if (plugin == nullptr) std::_Exit(4);
    SensorRecord sensors[8] = {};
    for (SensorRecord& s : sensors) s.distance = kNoObstacle;
    BodyRecord body = {};
    plugin->SetSensors(sensors, 8);
    plugin->SetBody(&body);
    plugin->ShowPanel();
    plugin->Step(100);
    plugin->Release();
    if (CountWindows(QStringLiteral("Khepera Surviving"), true) != 1) std::_Exit(5);
  }
  std::exit(0);
}

TEST(SurvivalPluginWindowExit, TheHostsApplicationEndsFirstAndTheProcessExitsCleanly) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(HostRunsAndExitsWithTheMonitorOpen(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
