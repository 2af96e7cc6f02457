// Steps of the obstacle-avoidance loop over the serial command set: in memory,
// over a pseudo-terminal with a fake robot that answers at once, and the built
// wirewalk program answering and waiting for a silent robot.
#include <benchmark/benchmark.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <string>
#include <thread>

#include "Behaviour.h"
#include "ChildProcess.h"
#include "FakeKhepera.h"
#include "Khepera.h"
#include "SerialPort.h"

namespace {

// A link that answers every command line at once from memory: the protocol's
// own cost, without the terminal.
class CEchoRobotLink : public CSerialLink {
 public:
  bool Read(std::size_t count, void* buffer) override {
    auto* out = static_cast<char*>(buffer);
    for (std::size_t i = 0; i < count; ++i) {
      if (Position == Reply.size()) return false;
      out[i] = Reply[Position++];
    }
    return true;
  }
  void Write(std::size_t count, const void* buffer) override {
    const char letter = count > 0 ? static_cast<const char*>(buffer)[0] : '?';
    Reply = letter == 'N' ? "n,12,300,45,6,700,8,9,10\r\n" : std::string(1, letter + 32) + "\r\n";
    Position = 0;
  }

 private:
  std::string Reply;
  std::size_t Position = 0;
};

void BM_StepInMemory(benchmark::State& state) {
  CEchoRobotLink link;
  CKhepera k;
  k.SetPort(&link);
  BehaviourInit(k);
  for (auto _ : state) benchmark::DoNotOptimize(BehaviourStep(k));
  BehaviourDone(k);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StepInMemory);

// CPU column: the controller thread's CPU time per step (the fake robot runs on its own thread).
void BM_StepOverPseudoTerminal(benchmark::State& state) {
  CFakeKhepera robot(std::chrono::minutes(10));
  robot.SetProximity({{12, 300, 45, 6, 700, 8, 9, 10}});
  CSerialPort port;
  if (!port.OpenDevice(robot.SlavePath().c_str(), 9600)) {
    state.SkipWithError("cannot open the pseudo-terminal");
    return;
  }
  CKhepera k;
  k.SetPort(&port);
  BehaviourInit(k);
  for (auto _ : state) {
    if (!BehaviourStep(k)) {
      state.SkipWithError("step failed");
      break;
    }
  }
  BehaviourDone(k);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StepOverPseudoTerminal)->UseRealTime()->MinTime(2.0);

const std::string kWirewalk = std::string(TRIVANE_BIN_DIR) + "/wirewalk";

// The built program for a fixed time; counters give its steps per second and
// its own CPU per step (user + system, from the kernel's accounting).
void BM_WirewalkAnswering(benchmark::State& state) {
  for (auto _ : state) {
    CFakeKhepera robot(std::chrono::minutes(10));
    CChildProcess child;
    if (!child.Start(kWirewalk, {"--port", robot.SlavePath()})) {
      state.SkipWithError("cannot start wirewalk");
      return;
    }
    robot.WaitForLines(1, std::chrono::seconds(10));
    const std::size_t first = robot.Lines().size();
    const auto start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(3));
    const std::size_t last = robot.Lines().size();
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    child.Kill(SIGTERM);
    const double steps = static_cast<double>(last - first) / 2.0;
    state.SetIterationTime(seconds);
    state.counters["steps_per_s"] = steps / seconds;
    state.counters["cpu_us_per_step"] = steps > 0 ? child.CpuSeconds() * 1e6 / steps : 0.0;
    state.counters["cpu_percent"] = 100.0 * child.CpuSeconds() / seconds;
  }
}
BENCHMARK(BM_WirewalkAnswering)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

// The built program while the robot stays silent: it waits in poll, not on a busy core.
void BM_WirewalkSilentRobot(benchmark::State& state) {
  for (auto _ : state) {
    CFakeKhepera robot(std::chrono::minutes(10));
    robot.SetSilent(true);
    CChildProcess child;
    if (!child.Start(kWirewalk, {"--port", robot.SlavePath()})) {
      state.SkipWithError("cannot start wirewalk");
      return;
    }
    robot.WaitForLines(1, std::chrono::seconds(10));
    const auto start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(4));
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    child.Kill(SIGTERM);
    state.SetIterationTime(seconds);
    state.counters["cpu_ms_total"] = child.CpuSeconds() * 1e3;
    state.counters["cpu_percent"] = 100.0 * child.CpuSeconds() / seconds;
  }
}
BENCHMARK(BM_WirewalkSilentRobot)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
