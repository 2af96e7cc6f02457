// Ticks per second in the window at full speed (ticks in batches on the
// user-interface thread, frames drawn at a steady rate) against headless.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <filesystem>

#include "Application.h"
#include "SimWindow.h"

namespace {

void BM_WindowFullSpeed(benchmark::State& state) {
  winkit::UseOffscreenWithoutDisplay();
  if (!winkit::EnsureApplication()) {
    state.SkipWithError("no widget application");
    return;
  }
  std::filesystem::create_directories("/tmp/trivane-host-bench");
  // The working directory belongs to the whole process, so relative paths used from here on
  // resolve in this folder.
  std::filesystem::current_path("/tmp/trivane-host-bench");
  CGuiOptions options;
  options.Plugin = std::string(TRIVANE_PLUGIN_DIR) + "/DLL_Umbra.so";
  CSimWindow window(options);
  std::string error;
  if (!window.Load("", options.Plugin, error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  window.show();
  window.SetSpeed(CSimWindow::SpeedSteps() - 1);
  std::uint64_t ticks = 0;
  double seconds = 0.0;
  for (auto _ : state) {
    // Ticks() is read before and after because it runs on across passes; the difference belongs to
    // this pass alone.
    const std::uint64_t before = window.Simulation()->Ticks();
    window.SetPlaying(true);
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 1000) QApplication::processEvents(QEventLoop::AllEvents, 5);
    window.SetPlaying(false);
    // Measured time, not the nominal 1000 ms: a long batch can make processEvents return late, and
    // its ticks would then be divided by too little time.
    seconds += t.nsecsElapsed() * 1e-9;
    ticks += window.Simulation()->Ticks() - before;
  }
  // Total ticks over total time, so a pass that ran longer weighs more.
  state.counters["ticks_per_second"] = static_cast<double>(ticks) / seconds;
  window.ReleaseAll();
}
BENCHMARK(BM_WindowFullSpeed)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
