// The built plug-in, loaded with dlopen: ShowPanel opens a real window in the
// application this process shares with it, and Release takes it away.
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

TEST(GeneticPluginWindowTest, ShowPanelOpensTheControlPanelOnce) {
  ASSERT_NE(winkit::EnsureApplication(), nullptr);
  const std::string path = std::string(TRIVANE_PLUGIN_DIR) + "/DLL_Pelomar_Khepera2.so";
  void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(library, nullptr) << dlerror();
  using Factory = TrivaneInterface* (*)();
  auto factory = reinterpret_cast<Factory>(dlsym(library, "GetTrivaneInterface"));
  ASSERT_NE(factory, nullptr);

  SensorRecord sensors[8] = {};
  for (SensorRecord& s : sensors) s.distance = kNoObstacle;
  BodyRecord body = {};
  TrivaneInterface* robot = factory();
  ASSERT_NE(robot, nullptr);
  robot->SetSensors(sensors, 8);
  robot->SetBody(&body);

  const QString title = QStringLiteral("Genetic Algorithm Control Panel");
  EXPECT_EQ(CountWindows(title, false), 0);
  robot->ShowPanel();
  EXPECT_EQ(CountWindows(title, true), 1);
  robot->Step(100);  // the panel follows the ticks
  robot->ShowPanel();
  EXPECT_EQ(CountWindows(title, true), 1) << "shown again, not created again";
  QApplication::processEvents();

  robot->Release();
  winkit::FlushDestroyedWindows();
  EXPECT_EQ(CountWindows(title, false), 0);

  // Released with its panel open: the panel goes, and the library unloads.
  TrivaneInterface* second = factory();
  second->SetSensors(sensors, 8);
  second->SetBody(&body);
  second->ShowPanel();
  EXPECT_EQ(CountWindows(title, true), 1);
  second->Release();
  EXPECT_EQ(dlclose(library), 0);
  EXPECT_EQ(CountWindows(title, false), 0);
}

}  // namespace
