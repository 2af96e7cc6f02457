// The built survival plug-in through dlopen: ShowPanel opens the monitor in
// this process's application; Release leaves it; unloading takes it away.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QWidget>

#include "Application.h"
#include "TrivaneInterface.h"

namespace {

int CountWindows(const QString& title, bool visibleOnly) {
  int count = 0;
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (w->windowTitle() == title && (!visibleOnly || w->isVisible())) ++count;
  }
  return count;
}

TEST(SurvivalPluginWindowTest, ShowPanelOpensTheMonitorUntilTheLibraryGoes) {
  ASSERT_NE(winkit::EnsureApplication(), nullptr);
  const std::string path = std::string(TRIVANE_PLUGIN_DIR) + "/DLL_Pelomar_Khepera1.so";
  void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(library, nullptr) << dlerror();
  using Factory = TrivaneInterface* (*)();
  auto factory = reinterpret_cast<Factory>(dlsym(library, "GetTrivaneInterface"));
  ASSERT_NE(factory, nullptr);

  SensorRecord sensors[8] = {};
  for (SensorRecord& s : sensors) s.distance = kNoObstacle;
  BodyRecord body = {};
  TrivaneInterface* plugin = factory();
  ASSERT_NE(plugin, nullptr);
  plugin->SetSensors(sensors, 8);
  plugin->SetBody(&body);

  const QString title = QStringLiteral("Khepera Surviving");
  EXPECT_EQ(CountWindows(title, false), 0);
  plugin->ShowPanel();
  EXPECT_EQ(CountWindows(title, true), 1);
  plugin->Step(100);
  plugin->ShowPanel();
  EXPECT_EQ(CountWindows(title, true), 1) << "shown again, not created again";
  plugin->Release();
  EXPECT_EQ(CountWindows(title, true), 1) << "Release ends nothing";

  EXPECT_EQ(dlclose(library), 0);
  winkit::FlushDestroyedWindows();
  EXPECT_EQ(CountWindows(title, false), 0);
}

}  // namespace
