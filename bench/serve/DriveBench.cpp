// `trivane-sim drive umbra` on the built `trivane-sim serve` at 9600 and
// 115200 baud, each for a few seconds of real time: the steps per second
// against the line's limit for the bytes of one step (N, O, H and D with
// their replies, 10 bits a byte, as serve's serial.log counts them), and the
// share of steps that took longer than the measured tick.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "ChildProcess.h"

namespace fs = std::filesystem;

namespace {

const std::string kSim = TRIVANE_BIN_DIR "/trivane-sim";
constexpr int kSeconds = 4;

struct CFolder {
  std::string Path;
  CFolder() {
    char pattern[] = "/tmp/trivane-drive-bench-XXXXXX";
    if (::mkdtemp(pattern) != nullptr) Path = pattern;
  }
  ~CFolder() {
    std::error_code ec;
    fs::remove_all(Path, ec);
  }
};

// Bytes on the line per step: every exchange of the log after the tick's
// measurement (three steps), commands with their line feed and replies
// with CR LF, over the steps the drive made.
double BytesPerStep(const std::string& log, std::uint64_t steps) {
  std::ifstream in(log);
  std::string time, direction, text;
  std::vector<std::size_t> bytes;
  while (in >> time >> direction) {
    std::getline(in, text);
    if (direction == "<") bytes.push_back(text.size());  // " " before the text: the "\n"
    if (direction == ">" && !bytes.empty()) bytes.back() += text.size() + 1;  // and "\r\n"
  }
  // J, D,0,0 and H at the start, then four exchanges a step (three measured
  // ones first), and the final D,0,0.
  const std::size_t first = 3 + 4 * 3;
  double total = 0.0;
  for (std::size_t i = first; i < first + 4 * steps && i < bytes.size(); ++i) total += bytes[i];
  return steps ? total / static_cast<double>(steps) : 0.0;
}

void BM_DriveUmbraOnServe(benchmark::State& state) {
  const std::string baud = std::to_string(state.range(0));
  double steps = 0, late = 0, wall = 0, bytes = 0, tick = 0;
  for (auto _ : state) {
    CFolder dir;
    CChildProcess serve, drive;
    const std::string link = dir.Path + "/khepera";
    if (!serve.Start(kSim, {"serve", "--quiet", "--link", link, "--out", dir.Path + "/run",
                            "--baud", baud, "--log"}))
      return state.SkipWithError("serve did not start");
    std::error_code ec;
    for (int i = 0; i < 2000 && !fs::is_symlink(link, ec); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (!drive.Start(kSim, {"drive", "umbra", "--port", link, "--baud", baud, "--seconds",
                            std::to_string(kSeconds), "--quiet", "--out", dir.Path + "/drive"}) ||
        !drive.Wait(std::chrono::seconds(60)) || drive.ExitCode() != 0)
      return state.SkipWithError(("drive failed: " + drive.Errors()).c_str());
    serve.Kill(SIGTERM);
    std::ifstream in(dir.Path + "/drive/summary.json");
    const nlohmann::json s = nlohmann::json::parse(in, nullptr, false);
    const std::uint64_t n = s["drive"]["steps"];
    steps = static_cast<double>(n);
    late = s["drive"]["late_steps"];
    wall = s["wall_seconds"];
    tick = s["tick_ms"];
    bytes = BytesPerStep(dir.Path + "/run/serial.log", n);
  }
  const double rate = steps / wall;
  const double limit = state.range(0) / 10.0 / bytes;
  state.counters["steps_per_s"] = rate;
  state.counters["line_limit_steps_per_s"] = limit;
  state.counters["share_of_limit"] = rate / limit;
  state.counters["bytes_per_step"] = bytes;
  state.counters["tick_ms"] = tick;
  state.counters["late_share"] = steps > 0 ? late / steps : 0.0;
  std::printf(
      "drive at %s baud: %.1f steps/s, the line allows %.1f (%.1f bytes a step), "
      "%.0f %% of it; tick %.0f ms, late steps %.0f of %.0f (%.1f %%)\n",
      baud.c_str(), rate, limit, bytes, 100.0 * rate / limit, tick, late, steps,
      steps > 0 ? 100.0 * late / steps : 0.0);
}
BENCHMARK(BM_DriveUmbraOnServe)->Arg(9600)->Arg(115200)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
