// What the plug-in core asks of its window layer, seen through a recording
// monitor seam in place of the real windows.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "MonitorSeam.h"
#include "SurvivalPlugin.h"
#include "SurvivalRegistry.h"

// A stand-in monitor: it only remembers its plug-in and counts its refreshes.
class CSurvivalDlg {
 public:
  explicit CSurvivalDlg(CSurvivalPlugin* plugin) : Plugin(plugin) {}
  CSurvivalPlugin* Plugin;
  int Shown = 0;
  int Refreshed = 0;
  int LifetimeAtRefresh = -1;
};

namespace {

struct CSeamLog {
  int Created = 0;
  std::vector<CSurvivalDlg*> Destroyed;
  // The generation of each monitor's plug-in, read as the monitor goes: the object must still live.
  std::vector<int> GenerationAtDestroy;
};
CSeamLog Log;

// The seam as a recorder of stand-in monitors.
class CRecordingMonitors final : public CMonitorSeam {
 public:
  void Show(CSurvivalPlugin& plugin) override {
    if (plugin.Monitor == nullptr) {
      plugin.Monitor = new CSurvivalDlg(&plugin);
      ++Log.Created;
    }
    ++plugin.Monitor->Shown;
    MonitorRefresh(plugin.Monitor);
  }
  void Refresh(CSurvivalDlg* monitor) override {
    ++monitor->Refreshed;
    monitor->LifetimeAtRefresh = monitor->Plugin->Lifetime;
  }
  void Destroy(CSurvivalDlg* monitor) override {
    if (monitor == nullptr) return;
    Log.Destroyed.push_back(monitor);
    Log.GenerationAtDestroy.push_back(monitor->Plugin->Generation);
    delete monitor;
  }
};
CRecordingMonitors Recorder;

class SurvivalSeamTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Log = CSeamLog{};
    for (SensorRecord& s : Sensors) s.distance = kNoObstacle;
  }
  void Lend(CSurvivalPlugin& plugin) {
    plugin.SetSensors(Sensors.data(), 8);
    plugin.SetBody(&Body);
  }
  std::array<SensorRecord, 8> Sensors{};
  BodyRecord Body{};
  CMonitorSeamScope Seam{Recorder};
};

TEST_F(SurvivalSeamTest, ShowPanelMakesOneMonitorAndEveryStepRefreshesIt) {
  CFixedClock clock(5);
  CSurvivalPlugin plugin(clock);
  plugin.Step(10);
  plugin.ShowPanel();
  EXPECT_EQ(Log.Created, 0);  // no records yet
  Lend(plugin);
  plugin.Step(10);
  EXPECT_EQ(plugin.Monitor, nullptr);
  plugin.ShowPanel();
  plugin.ShowPanel();
  ASSERT_NE(plugin.Monitor, nullptr);
  EXPECT_EQ(Log.Created, 1);
  EXPECT_EQ(plugin.Monitor->Shown, 2);
  EXPECT_EQ(plugin.Monitor->Refreshed, 2);
  plugin.Step(10);
  EXPECT_EQ(plugin.Monitor->Refreshed, 3);
  EXPECT_EQ(plugin.Monitor->LifetimeAtRefresh, 2);  // the state after the tick
  Sensors[0].distance = 0.0;
  plugin.Step(10);
  EXPECT_EQ(plugin.Monitor->Refreshed, 4);
  EXPECT_EQ(plugin.Monitor->LifetimeAtRefresh, 0);
}

TEST_F(SurvivalSeamTest, DestroyingAPluginDestroysItsMonitor) {
  CSurvivalDlg* monitor = nullptr;
  {
    CSurvivalPlugin plugin;
    Lend(plugin);
    plugin.ShowPanel();
    monitor = plugin.Monitor;
  }
  EXPECT_EQ(Log.Destroyed, std::vector<CSurvivalDlg*>{monitor});
}

TEST_F(SurvivalSeamTest, TheRegistryDestroysEachMonitorBeforeItsObject) {
  CSurvivalRegistry registry;
  CSurvivalPlugin* withMonitor = registry.Create();
  CSurvivalPlugin* without = registry.Create();
  ASSERT_NE(withMonitor, nullptr);
  ASSERT_NE(without, nullptr);
  EXPECT_EQ(registry.Count(), 2);
  Lend(*withMonitor);
  withMonitor->ShowPanel();
  withMonitor->Generation = 7;  // seen by the seam while the object still lives
  CSurvivalDlg* monitor = withMonitor->Monitor;
  withMonitor->Release();
  without->Release();
  EXPECT_EQ(registry.Count(), 2);  // Release frees nothing
  registry.DestroyAll();
  EXPECT_EQ(registry.Count(), 0);
  EXPECT_EQ(Log.Destroyed, std::vector<CSurvivalDlg*>{monitor});
  EXPECT_EQ(Log.GenerationAtDestroy, std::vector<int>{7});
}

TEST_F(SurvivalSeamTest, ARegistryGoingOutOfScopeDestroysWhatItKept) {
  {
    CSurvivalRegistry registry;
    CSurvivalPlugin* plugin = registry.Create();
    ASSERT_NE(plugin, nullptr);
    Lend(*plugin);
    plugin->ShowPanel();
  }
  EXPECT_EQ(Log.Destroyed.size(), 1u);
}

}  // namespace
