// The built plug-in, loaded with dlopen: ShowPanel opens a real window in the
// application this process shares with it, and Release takes it away.
#include <gtest/gtest.h>

#include <QApplication>
#include <QWidget>

#include "Application.h"
#include "PluginKit.h"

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
  CPluginLibrary library;
  ASSERT_TRUE(library.Open(PluginPath("DLL_Pelomar_Khepera2"))) << library.Error();
  const QString title = QStringLiteral("Genetic Algorithm Control Panel");
  {
    CPluginRobot robot(library.Create());
    ASSERT_TRUE(robot.IsValid());
    EXPECT_EQ(CountWindows(title, false), 0);
    robot->ShowPanel();
    EXPECT_EQ(CountWindows(title, true), 1);
    robot.Step(100);  // the panel follows the ticks
    robot->ShowPanel();
    EXPECT_EQ(CountWindows(title, true), 1) << "shown again, not created again";
    QApplication::processEvents();

    robot.Release();
    winkit::FlushDestroyedWindows();
    EXPECT_EQ(CountWindows(title, false), 0);
  }
  {
    // Released with its panel open: the panel goes, and the library unloads.
    CPluginRobot second(library.Create());
    ASSERT_TRUE(second.IsValid());
    second->ShowPanel();
    EXPECT_EQ(CountWindows(title, true), 1);
    second.Release();
  }
  EXPECT_TRUE(library.Close());
  EXPECT_FALSE(CPluginLibrary::IsLoaded(PluginPath("DLL_Pelomar_Khepera2")));
  EXPECT_EQ(CountWindows(title, false), 0);
}

}  // namespace
