// The survival monitor's refresh (79 texts, at every tick once it exists)
// and one paint of the genome map (3281 fills for the default population).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPixmap>
#include <QWidget>

#include "Application.h"
#include "ControlPanelDlg.h"
#include "GeneticRobot.h"
#include "GenomeMapDlg.h"
#include "MonitorSeam.h"
#include "PanelResources.h"
#include "PanelSeam.h"
#include "SurvivalDlg.h"
#include "SurvivalPlugin.h"

namespace {

void BM_SurvivalMonitorRefresh(benchmark::State& state) {
  winkit::EnsureApplication();
  CFixedClock clock(1);
  SensorRecord sensors[8] = {};
  for (SensorRecord& s : sensors) s.distance = 0.5;
  BodyRecord body = {};
  CSurvivalPlugin plugin(clock);
  plugin.SetSensors(sensors, 8);
  plugin.SetBody(&body);
  plugin.ShowPanel();
  for (auto _ : state) MonitorRefresh(plugin.Monitor);
  // Counts texts rather than refreshes: 1000 iterations report 79000 items.
  state.SetItemsProcessed(state.iterations() * 79);
}
BENCHMARK(BM_SurvivalMonitorRefresh);

void BM_SurvivalStepWithMonitor(benchmark::State& state) {
  winkit::EnsureApplication();
  CFixedClock clock(1);
  SensorRecord sensors[8] = {};
  for (SensorRecord& s : sensors) s.distance = 0.5;
  BodyRecord body = {};
  CSurvivalPlugin plugin(clock);
  plugin.SetSensors(sensors, 8);
  plugin.SetBody(&body);
  // Runs once with argument 0 and once with 1; the gap between the two times is what the shown
  // monitor adds to a Step.
  if (state.range(0) != 0) plugin.ShowPanel();
  for (auto _ : state) plugin.Step(100);
}
BENCHMARK(BM_SurvivalStepWithMonitor)->Arg(0)->Arg(1);

void BM_GenomeMapPaint(benchmark::State& state) {
  winkit::EnsureApplication();
  CFixedClock clock(1);
  SensorRecord sensors[8] = {};
  BodyRecord body = {};
  auto* robot = new CGeneticRobot(clock);
  robot->SetSensors(sensors, 8);
  robot->SetBody(&body);
  ShowControlPanel(*robot);
  // Order matters: this call goes through ControlPanel and the next line through GenomeMap, both
  // without a null check, so the panel has to be shown first and the map after it.
  robot->ControlPanel->OnShowIndividuals();
  QWidget* map = robot->ControlPanel->GenomeMap->GetWidget();
  // One throwaway paint before the loop: grab lays the widget out and draws it, and processEvents
  // delivers what is queued, which keeps first-time work out of the measurement.
  map->grab();
  QApplication::processEvents();
  // Allocated once at the map's size and drawn over in each pass, so the loop times painting and
  // not pixmap creation.
  QPixmap target(map->size());
  for (auto _ : state) {
    map->render(&target);
    benchmark::DoNotOptimize(target);
  }
  robot->Release();
}
BENCHMARK(BM_GenomeMapPaint);

}  // namespace

BENCHMARK_MAIN();
