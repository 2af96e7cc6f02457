// The built `trivane-sim serve` with real clients on its line: the real
// wirewalk binary, the example Python client, and its command line.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Behaviour.h"
#include "ChildProcess.h"
#include "ServeChild.h"
#include "ServedRobot.h"

namespace fs = std::filesystem;
using testing::HasSubstr;

namespace {

const std::string& kSim = kServeProgram;
const std::string kWirewalk = TRIVANE_BIN_DIR "/wirewalk";
const std::string kPython = "/usr/bin/python3";
const std::string kClient = TRIVANE_SOURCE_DIR "/examples/serial/khepera_client.py";

std::vector<int> Numbers(const std::string& line) {
  std::vector<int> values;
  std::stringstream s(line.substr(line.find(',') == std::string::npos ? line.size() : 2));
  std::string field;
  while (std::getline(s, field, ',')) values.push_back(std::stoi(field));
  return values;
}

// A figure of the summary: the number after `label` on its line.
double Figure(const std::string& summary, const std::string& label) {
  const std::size_t at = summary.find(label);
  return at == std::string::npos ? NAN : std::stod(summary.substr(at + label.size()));
}

nlohmann::json ReadJson(const std::string& path) {
  std::ifstream in(path);
  return nlohmann::json::parse(in, nullptr, false);
}

}  // namespace

// wirewalk opens the line as it would open the robot's port: the speed
// profile first, then for ever a proximity reading and the speeds the
// behaviour's law gives for it. The robot travels and steers clear.
TEST(ServeProgram, WirewalkDrivesTheServedRobotAroundObstacles) {
  CTempFolder dir;
  CChildProcess serve, walk;
  ASSERT_TRUE(StartServe(serve, dir.Path,
                         {"--baud", "none", "--speedup", "20", "--seconds", "40", "--log"}));
  ASSERT_TRUE(walk.Start(kWirewalk, {"--port", dir.Path + "/khepera"}));
  ASSERT_TRUE(serve.Wait(std::chrono::seconds(60)));
  EXPECT_EQ(serve.ExitCode(), 0) << serve.Errors();
  // The line's end reaches wirewalk as a lost device.
  ASSERT_TRUE(walk.Wait(std::chrono::seconds(10)));
  EXPECT_EQ(walk.ExitCode(), 1);
  EXPECT_THAT(walk.Errors(), HasSubstr("lost"));
  EXPECT_FALSE(fs::exists(dir.Path + "/khepera")) << "the link is removed at the end";

  const auto pairs = Exchanges(dir.Path + "/run/serial.log");
  ASSERT_GT(pairs.size(), 201u);
  EXPECT_EQ(pairs[0], (std::pair<std::string, std::string>("J,60,10,60,10", "j")));
  std::size_t steps = 0, turning = 0, seeing = 0;
  for (std::size_t i = 1; i + 1 < pairs.size() && !pairs[i + 1].second.empty(); i += 2) {
    SCOPED_TRACE("exchange " + std::to_string(i));
    ASSERT_EQ(pairs[i].first, "N");
    ASSERT_EQ(pairs[i + 1].second, "d");
    const std::vector<int> n = Numbers(pairs[i].second);
    const std::vector<int> d = Numbers(pairs[i + 1].first);
    ASSERT_EQ(n.size(), 8u);
    ASSERT_EQ(d.size(), 2u);
    // The second number steers the right wheel, the fifth the left one.
    ASSERT_EQ(d[0], BehaviourWheelSpeed(n[4])) << pairs[i].second;
    ASSERT_EQ(d[1], BehaviourWheelSpeed(n[1])) << pairs[i].second;
    ++steps;
    turning += d[0] != d[1];
    seeing += n[1] > 0 || n[4] > 0;
  }
  EXPECT_GT(steps, 100u);
  EXPECT_GT(seeing, 0u) << "the robot never came near an obstacle";
  EXPECT_GT(turning, 0u);

  const std::string summary = serve.Output();
  EXPECT_GT(Figure(summary, "distance "), 4.0) << summary;
  EXPECT_EQ(Figure(summary, "bumps "), 0.0) << summary;
  EXPECT_EQ(Figure(summary, "clients "), 1.0) << summary;
  EXPECT_TRUE(fs::exists(dir.Path + "/run/arena.png"));
  // The records of a run: how it was made and every figure of the summary.
  const nlohmann::json s = ReadJson(dir.Path + "/run/summary.json");
  ASSERT_TRUE(s.is_object());
  EXPECT_EQ(s["status"], "finished");
  EXPECT_EQ(s["finished"], true);
  EXPECT_EQ(s["ticks"], 4000);
  EXPECT_NEAR(s["distance"].get<double>(), Figure(summary, "distance "), 1e-3);
  const nlohmann::json run = ReadJson(dir.Path + "/run/run.json");
  ASSERT_TRUE(run.is_object());
  EXPECT_EQ(run["command_line"][1], "serve");
  EXPECT_EQ(run["status"], "finished");
  // The heading at the end: it turned away from what it met.
  std::ifstream trace(dir.Path + "/run/trace.csv");
  std::string row, last;
  while (std::getline(trace, row)) last = row;
  std::vector<std::string> columns;
  std::stringstream cells(last);
  for (std::string cell; std::getline(cells, cell, ',');) columns.push_back(cell);
  ASSERT_GT(columns.size(), 7u);
  EXPECT_GT(std::fabs(std::stod(columns[7])), 20.0) << last;

  // The trace is a run's trace: the summary names it, and replay plays it.
  const std::size_t traceLine = summary.find("trace:        /");
  ASSERT_NE(traceLine, std::string::npos) << summary;
  EXPECT_EQ(summary.substr(summary.find('\n', traceLine) - 14, 15), "/run/trace.csv\n") << summary;
  std::ifstream header(dir.Path + "/run/trace.csv");
  std::string first;
  std::getline(header, first);
  EXPECT_THAT(first, HasSubstr(",world_x,world_z,world_heading,"));
  CChildProcess replay;
  const std::string shot = dir.Path + "/replay.png";
  ASSERT_TRUE(
      replay.Start(kSim, {"replay", dir.Path + "/run", "--screenshot", shot, "--at", "2000"}));
  ASSERT_TRUE(replay.Wait(std::chrono::seconds(60)));
  EXPECT_EQ(replay.ExitCode(), 0) << replay.Errors();
  EXPECT_THAT(replay.Output(), HasSubstr("screenshot at tick 2000: " + shot));
  EXPECT_TRUE(fs::exists(shot));
}

// The example client in Python, with Debian's pyserial, at the robot's line
// rate; Ctrl-C then ends serve with its summary and files.
TEST(ServeProgram, ThePythonExampleDrivesTheRobotAndCtrlCEndsServe) {
  CTempFolder dir;
  CChildProcess serve, client;
  ASSERT_TRUE(StartServe(serve, dir.Path, {"--trace-every", "20"}));
  ASSERT_TRUE(client.Start(kPython, {kClient, "--port", dir.Path + "/khepera", "--seconds", "1"}));
  ASSERT_TRUE(client.Wait(std::chrono::seconds(30)));
  EXPECT_EQ(client.ExitCode(), 0) << client.Errors();
  const std::string out = client.Output();
  EXPECT_THAT(out, HasSubstr("steps "));
  EXPECT_GT(Figure(out, "steps "), 5.0) << out;
  EXPECT_GT(Figure(out, "position counters "), 1000.0) << out;
  serve.Kill(SIGINT);
  EXPECT_EQ(serve.ExitCode(), 130) << serve.Errors();
  const std::string summary = serve.Output();
  EXPECT_THAT(summary, HasSubstr("(interrupted)"));
  EXPECT_EQ(Figure(summary, "clients "), 1.0) << summary;
  EXPECT_EQ(Figure(summary, "error replies "), 0.0) << summary;
  const nlohmann::json s = ReadJson(dir.Path + "/run/summary.json");
  ASSERT_TRUE(s.is_object());
  EXPECT_EQ(s["status"], "interrupted");
  EXPECT_EQ(s["exit_status"], 130);
  // The trace keeps every 20th tick.
  std::ifstream trace(dir.Path + "/run/trace.csv");
  std::string row;
  std::getline(trace, row);
  std::size_t rows = 0;
  while (std::getline(trace, row)) {
    ++rows;
    EXPECT_EQ(std::stoll(row) % 20, 0) << row;
  }
  EXPECT_GT(rows, 2u);
  EXPECT_TRUE(fs::exists(dir.Path + "/run/arena.png"));
  EXPECT_FALSE(fs::exists(dir.Path + "/khepera"));
}

TEST(ServeProgram, RefusesBadOptionsAndAnExistingFile) {
  CTempFolder dir;
  struct {
    const char* Name;
    std::vector<std::string> Args;
    const char* Message;
  } const cases[] = {
      {"line rate", {"--baud", "fast"}, "--baud needs a line rate"},
      {"speed-up", {"--speedup", "0"}, "--speedup needs a number above 0"},
      {"length", {"--seconds", "-1"}, "--seconds needs a number"},
      {"unknown option", {"--port", "x"}, "unknown option --port"},
      {"value missing", {"--link"}, "--link needs a value"},
      {"trace thinning", {"--trace-every", "0"}, "--trace-every needs a whole number"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    CChildProcess p;
    std::vector<std::string> args = {"serve"};
    args.insert(args.end(), c.Args.begin(), c.Args.end());
    ASSERT_TRUE(p.Start(kSim, args));
    ASSERT_TRUE(p.Wait(std::chrono::seconds(20)));
    EXPECT_EQ(p.ExitCode(), 2);
    EXPECT_THAT(p.Errors(), HasSubstr(c.Message));
  }
  // A file where the link would go is left alone.
  const std::string taken = dir.Path + "/khepera";
  std::ofstream(taken) << "mine\n";
  CChildProcess p;
  ASSERT_TRUE(p.Start(kSim, {"serve", "--link", taken, "--out", dir.Path + "/run"}));
  ASSERT_TRUE(p.Wait(std::chrono::seconds(20)));
  EXPECT_EQ(p.ExitCode(), 1);
  EXPECT_THAT(p.Errors(), HasSubstr("already exists"));
  std::ifstream in(taken);
  std::string content;
  std::getline(in, content);
  EXPECT_EQ(content, "mine");
  // So is a user's dangling link to somewhere other than a pseudo-terminal.
  const std::string drive = dir.Path + "/drive";
  fs::create_symlink("/mnt/no-such-drive/khepera", drive);
  CChildProcess q;
  ASSERT_TRUE(q.Start(kSim, {"serve", "--link", drive, "--out", dir.Path + "/run2"}));
  ASSERT_TRUE(q.Wait(std::chrono::seconds(20)));
  EXPECT_EQ(q.ExitCode(), 1);
  EXPECT_THAT(q.Errors(), HasSubstr(drive + ": a link to /mnt/no-such-drive/khepera, not to a "
                                            "pseudo-terminal; remove it or choose another --link"));
  EXPECT_TRUE(fs::is_symlink(drive));
  EXPECT_EQ(fs::read_symlink(drive), "/mnt/no-such-drive/khepera");
}

// A link left by a serve that was killed points nowhere: it is replaced.
TEST(ServeProgram, ReplacesADanglingLinkAndShowsTheWindow) {
  CTempFolder dir;
  fs::create_symlink("/dev/pts/no-such-terminal", dir.Path + "/khepera");
  CChildProcess serve;
  ASSERT_TRUE(serve.Start(kSim, {"serve", "--link", dir.Path + "/khepera", "--out",
                                 dir.Path + "/run", "--seconds", "0.3", "--gui"}));
  ASSERT_TRUE(serve.Wait(std::chrono::seconds(30)));
  EXPECT_EQ(serve.ExitCode(), 0) << serve.Errors();
  EXPECT_THAT(serve.Output(), HasSubstr("ticks:        30 of 10 ms"));
  EXPECT_FALSE(fs::is_symlink(dir.Path + "/khepera"));
  // Without a display a window that never ends is refused.
  CChildProcess forever;
  ASSERT_TRUE(forever.Start(kSim, {"serve", "--link", dir.Path + "/khepera", "--gui"}));
  ASSERT_TRUE(forever.Wait(std::chrono::seconds(20)));
  EXPECT_EQ(forever.ExitCode(), 1);
  EXPECT_THAT(forever.Errors(), HasSubstr("no display"));
}

// A run folder is used by one run at a time, and an earlier run's files are
// kept unless --force is given, as for `run`.
TEST(ServeProgram, KeepsAnEarlierRunsFilesUnlessForced) {
  CTempFolder dir;
  const std::string out = dir.Path + "/run";
  const auto serve = [&](std::vector<std::string> extra) {
    std::vector<std::string> args = {
        "serve", "--link", dir.Path + "/khepera", "--out", out, "--seconds", "0.05", "--baud",
        "none",  "--quiet"};
    args.insert(args.end(), extra.begin(), extra.end());
    CChildProcess p;
    EXPECT_TRUE(p.Start(kSim, args));
    EXPECT_TRUE(p.Wait(std::chrono::seconds(20)));
    return std::make_pair(p.ExitCode(), p.Errors());
  };
  ASSERT_EQ(serve({}).first, 0);
  const auto written = fs::last_write_time(out + "/trace.csv");
  const auto [refused, message] = serve({});
  EXPECT_EQ(refused, 1);
  EXPECT_THAT(message, HasSubstr("holds an earlier run's files"));
  EXPECT_EQ(fs::last_write_time(out + "/trace.csv"), written);
  EXPECT_EQ(serve({"--force"}).first, 0);
}
