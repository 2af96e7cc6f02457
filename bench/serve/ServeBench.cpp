// The built `trivane-sim serve` from a client's side: command round trips
// per second with no pacing, and wirewalk's steps per second at 9600 baud
// next to what the line allows for the bytes each step takes (10 bits a
// byte: 960 bytes a second; the robot's longest step, 57 bytes, allows 16.8).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "ChildProcess.h"
#include "Khepera.h"
#include "SerialPort.h"

namespace fs = std::filesystem;

namespace {

const std::string kSim = TRIVANE_BIN_DIR "/trivane-sim";
const std::string kWirewalk = TRIVANE_BIN_DIR "/wirewalk";

// A fresh folder for one serve's link and run, removed afterwards.
struct CFolder {
  std::string Path;
  CFolder() {
    char pattern[] = "/tmp/trivane-serve-bench-XXXXXX";
    if (::mkdtemp(pattern) != nullptr) Path = pattern;
  }
  ~CFolder() {
    std::error_code ec;
    fs::remove_all(Path, ec);
  }
};

bool StartServe(CChildProcess& serve, const CFolder& dir, std::vector<std::string> options) {
  std::vector<std::string> args = {"serve", "--quiet",        "--link", dir.Path + "/khepera",
                                   "--out", dir.Path + "/run"};
  args.insert(args.end(), options.begin(), options.end());
  if (!serve.Start(kSim, args)) return false;
  std::error_code ec;
  for (int i = 0; i < 2000 && !fs::is_symlink(dir.Path + "/khepera", ec); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  return fs::is_symlink(dir.Path + "/khepera", ec);
}

// One command and its reply per iteration: E (2 bytes out, 7 back) or N
// (2 out, 19 or more back).
void BM_RoundTripNoPacing(benchmark::State& state) {
  CFolder dir;
  CChildProcess serve;
  if (!StartServe(serve, dir, {"--baud", "none"}))
    return state.SkipWithError("serve did not start");
  CSerialPort port;
  CKhepera k;
  if (!port.OpenDevice((dir.Path + "/khepera").c_str(), 9600))
    return state.SkipWithError("cannot open the line");
  k.SetPort(&port);
  const bool proximity = state.range(0) == 1;
  std::int32_t values[8];
  for (auto _ : state) {
    const bool ok = proximity ? k.ReadProximity(values) : k.ReadSpeed(&values[0], &values[1]);
    if (!ok) return state.SkipWithError("no reply");
  }
  state.SetItemsProcessed(state.iterations());
  state.SetLabel(proximity ? "N" : "E");
  port.Close();
  serve.Kill(SIGINT);
}
BENCHMARK(BM_RoundTripNoPacing)->Arg(0)->Arg(1)->UseRealTime();

// wirewalk on the served robot at 9600 baud for the given wall seconds, in the
// default world (mostly nothing in view: short replies) or in a cramped box
// (every sensor at its ceiling: the robot's longest step).
void BM_WirewalkAt9600(benchmark::State& state) {
  const bool cramped = state.range(0) == 1;
  const double seconds = 8.0;
  double steps = 0.0, bytes = 0.0, span = 0.0;
  for (auto _ : state) {
    CFolder dir;
    std::vector<std::string> options = {"--baud", "9600", "--log", "--seconds",
                                        std::to_string(seconds)};
    if (cramped) {
      std::ofstream(dir.Path + "/box.json")
          << R"({"name": "box", "arena": {"center": [0, 0], "size": [0.8, 0.8], "walled": true},
               "robots": [{"start": [0, 0], "heading": 0}]})";
      options.push_back("--world");
      options.push_back(dir.Path + "/box.json");
    }
    CChildProcess serve, walk;
    if (!StartServe(serve, dir, options)) return state.SkipWithError("serve did not start");
    walk.Start(kWirewalk, {"--port", dir.Path + "/khepera"});
    serve.Wait(std::chrono::seconds(60));
    walk.Wait(std::chrono::seconds(10));
    // Steps from the first N to the last d, and the bytes they took both ways.
    std::ifstream log(dir.Path + "/run/serial.log");
    std::string time, direction, text;
    double first = -1.0, last = 0.0;
    while (log >> time >> direction) {
      std::getline(log, text);
      text.erase(0, 1);
      if (text.rfind("J,", 0) == 0 || text == "j" || (direction != "<" && direction != ">"))
        continue;
      const double t = std::stod(time);
      if (direction == "<" && text == "N" && first < 0.0) first = t;
      if (first < 0.0) continue;
      bytes += static_cast<double>(text.size()) + (direction == "<" ? 1 : 2);
      if (direction == ">" && text == "d") steps += 1.0, last = t;
    }
    span = last - first;
  }
  const double perStep = steps > 0.0 ? bytes / steps : 0.0;
  state.counters["steps_per_s"] = span > 0.0 ? steps / span : 0.0;
  state.counters["bytes_per_step"] = perStep;
  state.counters["line_limit_steps_per_s"] = perStep > 0.0 ? 960.0 / perStep : 0.0;
  state.counters["limit_57_bytes"] = 960.0 / 57.0;
  state.SetLabel(cramped ? "cramped box: long replies" : "default world");
}
BENCHMARK(BM_WirewalkAt9600)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
