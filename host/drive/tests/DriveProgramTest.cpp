// The built `trivane-sim drive` against a real `trivane-sim serve` on a
// pseudo-terminal: real processes in real time, a few seconds each.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ChildProcess.h"
#include "ProgramRunner.h"
#include "Protocol.h"
#include "ProximityModel.h"
#include "ServeChild.h"

namespace fs = std::filesystem;
using testing::HasSubstr;

namespace {

// The Ctrl-C test also compares against this name to tell drive from wirewalk.
const std::string kSim = kServeProgram;
const std::string kWirewalk = TRIVANE_BIN_DIR "/wirewalk";

// A temporary folder that lives as long as the object. Tests declare it before their child
// processes, so it is destroyed after them. Path stays empty when the folder could not be made,
// and then nothing is removed.
struct CFolder {
  CFolder() {
    // mkdtemp overwrites the X's in place, so this has to be a writable array.
    char pattern[] = "/tmp/trivane-drive-XXXXXX";
    if (::mkdtemp(pattern) != nullptr) Path = pattern;
  }
  ~CFolder() {
    // With an error code, remove_all reports a file error here instead of throwing out of the
    // destructor.
    std::error_code ec;
    if (!Path.empty()) fs::remove_all(Path, ec);
  }
  std::string Path;
};

// A missing or malformed file gives a discarded value instead of an exception, so a check with
// is_object fails cleanly.
nlohmann::json ReadJson(const std::string& path) {
  std::ifstream in(path);
  return nlohmann::json::parse(in, nullptr, false);
}

// Splits at commas, with no regard for quotes. getline yields nothing after a final comma, so that
// empty cell is added by hand: "1,2," gives "1", "2" and "". An empty row gives no cells.
std::vector<std::string> Cells(const std::string& row) {
  std::vector<std::string> cells;
  std::stringstream s(row);
  for (std::string cell; std::getline(s, cell, ',');) cells.push_back(cell);
  if (!row.empty() && row.back() == ',') cells.push_back("");
  return cells;
}

// trace.csv's rows as cells, without the header.
std::vector<std::vector<std::string>> TraceRows(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::vector<std::string>> rows;
  std::string line;
  // Reads the header away.
  std::getline(in, line);
  while (std::getline(in, line)) rows.push_back(Cells(line));
  return rows;
}

// The eight values of an N or O reply, in sensor order.
std::vector<std::string> SensorOrder(const std::string& reply) {
  // Drops the reply's letter and first comma. A reply shorter than two characters would make
  // substr throw.
  const std::vector<std::string> wire = Cells(reply.substr(2));
  std::vector<std::string> sensors(8);
  // An empty list cannot equal the eight cells it is compared with, so a short or long reply fails
  // the test instead of indexing past the end.
  if (wire.size() != 8) return {};
  // kWireSlot[k] is the sensor whose value comes k-th on the wire.
  for (int k = 0; k < 8; ++k) sensors[protocol::kWireSlot[k]] = wire[k];
  return sensors;
}

// A figure of a printed summary: the number after `label` on its line.
double Figure(const std::string& summary, const std::string& label) {
  // Finds the label's first occurrence. stod stops at the first character that is not part of the
  // number, so a unit may follow. A missing label gives NAN, which fails the greater-than and
  // at-most checks made on it.
  const std::size_t at = summary.find(label);
  return at == std::string::npos ? NAN : std::stod(summary.substr(at + label.size()));
}

// The extra arguments go last, the plug-in first among them. The tests read drive's files back
// from the drive folder named here.
std::vector<std::string> DriveArgs(const std::string& dir, std::vector<std::string> extra) {
  std::vector<std::string> args = {"drive", "--port", dir + "/khepera", "--out", dir + "/drive"};
  args.insert(args.end(), extra.begin(), extra.end());
  return args;
}

// The last exchange before the line's end is D,0,0, acknowledged.
void ExpectStoppedLast(const std::string& log) {
  // The ASSERT below leaves this helper alone; the calling test goes on.
  const auto pairs = Exchanges(log);
  ASSERT_FALSE(pairs.empty());
  EXPECT_EQ(pairs.back().first, "D,0,0");
  EXPECT_EQ(pairs.back().second, "d");
  // The log is read again as plain lines, since the hang-up is looked for in its very last line
  // and not among the exchanges.
  std::ifstream in(log);
  std::string line, last;
  while (std::getline(in, line)) last = line;
  EXPECT_THAT(last, HasSubstr("hang-up"));
}

// The served robot's positions in its trace's last rows are all the same.
void ExpectStandingStill(const std::string& trace, std::size_t rows) {
  std::ifstream in(trace);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  // The header is one of the lines. For 20 rows at least 22 lines are needed, so the loop stays
  // clear of the header.
  ASSERT_GT(lines.size(), rows + 1);
  // Cells are compared as text, so a change in the last printed digit already counts as movement.
  const std::vector<std::string> end = Cells(lines.back());
  for (std::size_t i = lines.size() - rows; i < lines.size(); ++i) {
    const std::vector<std::string> c = Cells(lines[i]);
    EXPECT_EQ(c[3], end[3]) << lines[i];
    EXPECT_EQ(c[5], end[5]) << lines[i];
  }
}

}  // namespace

// umbra on the served robot at the robot's line rate: the robot travels and
// turns away from what it meets about as often as in a simulated run, and
// the trace holds serve's replies, in order.
TEST(DriveProgram, UmbraDrivesTheServedRobotAwayFromObstacles) {
  CFolder dir;
  CChildProcess serve, drive;
  ASSERT_TRUE(StartServe(serve, dir.Path, {"--log", "--speedup", "10", "--quiet"}));
  ASSERT_TRUE(drive.Start(kSim, DriveArgs(dir.Path, {"umbra", "--seconds", "4", "--quiet"})));
  ASSERT_TRUE(drive.Wait(std::chrono::seconds(30)));
  EXPECT_EQ(drive.ExitCode(), 0) << drive.Errors();
  // serve is ended before its printed summary and the files in its run folder are read.
  serve.Kill(SIGTERM);
  const std::string served = serve.Output();

  const auto rows = TraceRows(dir.Path + "/drive/trace.csv");
  // Guards the loop below against passing on an almost empty trace.
  ASSERT_GT(rows.size(), 20u);
  const auto pairs = Exchanges(dir.Path + "/run/serial.log");
  std::vector<std::string> n, o;
  for (const auto& [command, reply] : pairs) {
    if (command == "N") n.push_back(reply);
    if (command == "O") o.push_back(reply);
  }
  // The tick was measured over three steps' exchanges before the first.
  ASSERT_EQ(n.size(), rows.size() + 3);
  // N and O are counted apart, so a step that sent one without the other shows up here.
  ASSERT_EQ(o.size(), rows.size() + 3);
  std::size_t turning = 0, seeing = 0;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE("step " + std::to_string(i + 1));
    const auto& row = rows[i];
    // The fixed cell numbers used below reach 38, so the row's size is settled first.
    ASSERT_EQ(row.size(), 41u);
    // Cells 2 to 9 hold the N values. Row 0 goes with n[3], the fourth reply, because the first
    // three belong to the tick's measurement.
    EXPECT_EQ(std::vector<std::string>(row.begin() + 2, row.begin() + 10), SensorOrder(n[i + 3]));
    // Cells 10 to 17 hold the O values, shifted by the same three replies.
    EXPECT_EQ(std::vector<std::string>(row.begin() + 10, row.begin() + 18), SensorOrder(o[i + 3]));
    // Adds 1 for a row whose cells 37 and 38 differ.
    turning += row[37] != row[38];
    // Cells 3 and 6 are the readings of sensors 1 and 4, as sensor k stands in cell 2 + k.
    seeing += std::stoi(row[3]) > 0 || std::stoi(row[6]) > 0;
  }
  EXPECT_GT(seeing, 0u) << "the robot never came near an obstacle";
  EXPECT_GT(turning, 0u);
  EXPECT_GT(Figure(served, "distance "), 3.0) << served;
  ExpectStoppedLast(dir.Path + "/run/serial.log");

  // A simulated run of umbra over the same simulated time.
  const double seconds = ReadJson(dir.Path + "/run/summary.json")["simulated_seconds"];
  const CProgramResult run =
      RunProgram(kSim,
                 {"run", "umbra", "--seconds", std::to_string(seconds), "--quiet", "--no-pictures",
                  "--out", dir.Path + "/simulated"},
                 dir.Path);
  ASSERT_EQ(run.ExitCode, 0) << run.Err;
  // Both figures come from printed summaries: serve's for the driven robot, run's for the
  // simulated one.
  const double bumps = Figure(served, "bumps "), simulated = Figure(run.Out, "bumps ");
  // A loose bound, as the two runs do not follow the same path: 4 simulated bumps allow 14 here,
  // and none still allows 2.
  EXPECT_LE(bumps, 3.0 * simulated + 2.0) << served << run.Out;

  const nlohmann::json s = ReadJson(dir.Path + "/drive/summary.json");
  ASSERT_TRUE(s.is_object());
  EXPECT_EQ(s["status"], "finished");
  // The summary's step count has to agree with the rows written to the trace.
  EXPECT_EQ(s["drive"]["steps"], rows.size());
  EXPECT_TRUE(s["drive"]["wheels_stopped"].get<bool>());
  const nlohmann::json r = ReadJson(dir.Path + "/drive/run.json");
  EXPECT_EQ(r["drive"]["device"], dir.Path + "/khepera");
  // No --baud or --sensor-model was given, so this value and the next are drive's defaults.
  EXPECT_EQ(r["drive"]["baud"], 9600);
  EXPECT_EQ(r["drive"]["sensor_model"]["name"], "seed");
  EXPECT_TRUE(fs::exists(dir.Path + "/drive/path.png"));
}

// A saved individual evaluated on the served robot: the genetic plug-in's
// generation log grows as in a simulated run.
TEST(DriveProgram, GeneticWithASavedIndividualWritesItsGenerationLog) {
  CFolder dir;
  // best.csv is a relative name and lands in the test's folder, where the drive below loads it by
  // its full path.
  const CProgramResult saved =
      RunProgram(kSim,
                 {"run", "genetic", "--seed", "3", "--generations", "1", "--save-best", "best.csv",
                  "--quiet", "--no-pictures", "--out", "evolved"},
                 dir.Path);
  ASSERT_EQ(saved.ExitCode, 0) << saved.Err;
  CChildProcess serve, drive;
  // serve runs without a line rate here, while drive still opens the device at 115200.
  ASSERT_TRUE(StartServe(serve, dir.Path, {"--baud", "none", "--quiet"}));
  ASSERT_TRUE(drive.Start(
      kSim, DriveArgs(dir.Path, {"genetic", "--load-all", dir.Path + "/best.csv", "--param",
                                 "MutationsRate=0", "--param", "CrossoverRate=0", "--param",
                                 "MaxRuntime=10", "--param", "Individuals=4", "--baud", "115200",
                                 "--seconds", "3", "--quiet"})));
  ASSERT_TRUE(drive.Wait(std::chrono::seconds(30)));
  EXPECT_EQ(drive.ExitCode(), 0) << drive.Errors();
  serve.Kill(SIGTERM);
  // The generation log is found by elimination: whatever CSV is not the trace. A further CSV file
  // in drive's output would break the count below.
  std::vector<fs::path> logs;
  for (const auto& e : fs::directory_iterator(dir.Path + "/drive"))
    if (e.path().extension() == ".csv" && e.path().filename() != "trace.csv")
      logs.push_back(e.path());
  ASSERT_EQ(logs.size(), 1u) << "one generation log";
  std::ifstream in(logs[0]);
  std::vector<std::string> lines;
  std::string header;
  std::getline(in, header);
  EXPECT_EQ(header, "\"Generation\",\"Average\",\"SDev\",\"Max\",\"sec\"");
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  // Two generations have to finish within the 3 second drive, so raising Individuals or MaxRuntime
  // above can starve this check. The stoi below stops at the first comma and so reads the
  // generation number alone.
  ASSERT_GE(lines.size(), 2u) << "generations completed on the robot";
  // Generation numbers count up from 1, as in a simulated run's log.
  for (std::size_t i = 0; i < lines.size(); ++i)
    EXPECT_EQ(std::stoi(lines[i]), static_cast<int>(i) + 1) << lines[i];
  const nlohmann::json s = ReadJson(dir.Path + "/drive/summary.json");
  // The summary has to count the same generations as the log holds.
  EXPECT_EQ(s["generations"], lines.size());
  EXPECT_GT(s["drive"]["returns"].get<int>(), 0) << "every trial ended in a return to the start";
  EXPECT_TRUE(fs::exists(dir.Path + "/drive/fitness.png"));
  const nlohmann::json r = ReadJson(dir.Path + "/drive/run.json");
  EXPECT_EQ(r["load_all"], dir.Path + "/best.csv");
}

// Ctrl-C on drive and on wirewalk: the wheels are stopped (D,0,0 answered)
// before the line's hang-up, and the served robot stands still afterwards.
TEST(DriveProgram, CtrlCStopsTheWheelsBeforeTheEnd) {
  // args holds what follows the port and output options for drive. wirewalk's list is empty and
  // unused, since it is started with the port alone.
  const struct {
    const char* name;
    std::string program;
    std::vector<std::string> args;
    int signal;
  } programs[] = {{"drive, SIGINT", kSim, {"umbra", "--quiet"}, SIGINT},
                  {"drive, SIGHUP", kSim, {"umbra", "--quiet"}, SIGHUP},
                  {"wirewalk, SIGINT", kWirewalk, {}, SIGINT},
                  {"wirewalk, SIGTERM", kWirewalk, {}, SIGTERM}};
  for (const auto& p : programs) {
    SCOPED_TRACE(p.name);
    CFolder dir;
    CChildProcess serve, client;
    ASSERT_TRUE(StartServe(serve, dir.Path, {"--log", "--baud", "none", "--quiet"}));
    std::vector<std::string> args = p.program == kSim
                                        ? DriveArgs(dir.Path, p.args)
                                        : std::vector<std::string>{"--port", dir.Path + "/khepera"};
    ASSERT_TRUE(client.Start(p.program, args));
    // Time for the client to open the line and exchange commands, so that the signal meets a
    // running session.
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    client.Kill(p.signal);
    // The shell's convention for an end by signal: 130 for SIGINT, 129 for SIGHUP, 143 for
    // SIGTERM.
    EXPECT_EQ(client.ExitCode(), 128 + p.signal) << client.Errors();
    // serve runs on for a while after the client has gone, so that its trace gains rows with the
    // robot at rest for the standstill check.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    serve.Kill(SIGTERM);
    ExpectStoppedLast(dir.Path + "/run/serial.log");
    ExpectStandingStill(dir.Path + "/run/trace.csv", 20);
  }
}

// A robot that stops answering (serve stopped) and one that goes away (serve
// killed): the message names the command, exit 1, the files hold every step.
TEST(DriveProgram, ARobotThatStopsAnsweringOrGoesAwayEndsTheDrive) {
  // The two cases differ in the sensor model as well, so both built-in models go through the
  // distance check at the end.
  const struct {
    const char* name;
    int signal;
    const char* message;
    std::string model;
  } cases[] = {{"stopped", SIGSTOP, "within 1 second", "seed"},
               {"killed", SIGKILL, "lost: ", "khepera"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CFolder dir;
    CChildProcess serve, drive;
    ASSERT_TRUE(StartServe(serve, dir.Path, {"--baud", "none", "--quiet"}));
    ASSERT_TRUE(
        drive.Start(kSim, DriveArgs(dir.Path, {"umbra", "--quiet", "--sensor-model", c.model})));
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    ::kill(serve.Pid(), c.signal);
    // Well above the one second a reply is awaited, so a drive that hangs fails here.
    ASSERT_TRUE(drive.Wait(std::chrono::seconds(10)));
    EXPECT_EQ(drive.ExitCode(), 1);
    EXPECT_THAT(drive.Errors(), HasSubstr(c.message));
    EXPECT_THAT(drive.Errors(), HasSubstr("the drive ended after step"));
    // The killed serve is already gone; the stopped one is let run again before it is ended.
    if (c.signal == SIGSTOP) ::kill(serve.Pid(), SIGCONT);
    serve.Kill(SIGKILL);
    const nlohmann::json s = ReadJson(dir.Path + "/drive/summary.json");
    ASSERT_TRUE(s.is_object());
    EXPECT_EQ(s["status"], "failed");
    EXPECT_EQ(s["exit_status"], 1);
    // Shows that the drive was well under way when the robot failed, and keeps the row checks
    // below from passing on an empty trace.
    EXPECT_GT(s["drive"]["steps"].get<int>(), 10);
    const auto rows = TraceRows(dir.Path + "/drive/trace.csv");
    // A failed drive still has to leave one trace row for each step it counts.
    EXPECT_EQ(rows.size(), s["drive"]["steps"].get<size_t>());
    const nlohmann::json r = ReadJson(dir.Path + "/drive/run.json");
    EXPECT_EQ(r["status"], "failed");
    EXPECT_EQ(r["drive"]["sensor_model"]["name"], c.model);
    // The distances handed to the plug-in are the model's inverse of the readings.
    const motion::CProximityModel model =
        c.model == "seed" ? motion::SeedProximity() : motion::KheperaProximity();
    // Cells 2 to 9 are the readings and 18 to 25 the distances, sensor by sensor. The comparison
    // is exact, so the trace has to print distances with enough digits to read back as the same
    // double.
    for (const auto& row : rows)
      for (int k = 0; k < 8; ++k)
        ASSERT_EQ(std::stod(row[18 + k]), motion::ProximityDistance(model, std::stoi(row[2 + k])))
            << row[2 + k];
  }
}

// Each case gives drive one thing to refuse and checks the exit code and part of the message.
// Where the port is "x" and the model is bad, the complaint is about the model and not the line,
// so the model has to be loaded before the port is opened.
TEST(DriveProgram, RefusesBadOptionsAndSensorModels) {
  CFolder dir;
  // The unnamed stream closes at the end of its statement, so the file is complete before a
  // program reads it.
  std::ofstream(dir.Path + "/rising.json") << "[[10, 100], [20, 200]]";
  // The first point is good, so the message has to name index 1: /proximity/1.
  std::ofstream(dir.Path + "/odd.json") << R"({"proximity": [[10, 100], "x"]})";
  std::ofstream(dir.Path + "/scale.json") << R"({"proximity": "khepera", "mm_per_unit": 0})";
  const struct {
    const char* name;
    std::vector<std::string> args;
    // 2 for the missing port, the bad rate and the bad tick; 1 for the other cases.
    int code;
    std::string message;
  } cases[] = {
      {"no port", {"drive", "umbra"}, 2, "--port DEV is needed"},
      {"rate",
       {"drive", "umbra", "--port", "x", "--baud", "12345"},
       2,
       "unsupported baud rate 12345"},
      {"tick",
       {"drive", "umbra", "--port", "x", "--tick-ms", "0"},
       2,
       "--tick-ms needs a whole number from 1 to 60000"},
      {"no device",
       {"drive", "umbra", "--port", dir.Path + "/none", "--out", dir.Path + "/a"},
       1,
       dir.Path + "/none: cannot open the robot's serial line"},
      // Refused before the line is opened: the device does not exist.
      {"ignored option",
       {"drive", "umbra", "--port", dir.Path + "/none", "--save-best", "best.csv"},
       1,
       "--save-best: robot 0's plug-in"},
      {"no model",
       {"drive", "umbra", "--port", "x", "--sensor-model", "gone.json"},
       1,
       "gone.json: cannot read the sensor model"},
      {"rising table",
       {"drive", "umbra", "--port", "x", "--sensor-model", dir.Path + "/rising.json"},
       1,
       dir.Path + "/rising.json: at /: point 2: readings must not increase, found 200 after 100"},
      {"bad point",
       {"drive", "umbra", "--port", "x", "--sensor-model", dir.Path + "/odd.json"},
       1,
       dir.Path + "/odd.json: at /proximity/1: expected [mm, reading], found string \"x\""},
      {"bad scale",
       {"drive", "umbra", "--port", "x", "--sensor-model", dir.Path + "/scale.json"},
       1,
       dir.Path + "/scale.json: at /mm_per_unit: must be a number above 0, found 0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Run in the test's folder, where the relative name gone.json does not exist.
    const CProgramResult r = RunProgram(kSim, c.args, dir.Path);
    EXPECT_EQ(r.ExitCode, c.code);
    EXPECT_THAT(r.Err, HasSubstr(c.message));
  }
}

// A plug-in that crashes, throws or ends the process in Step on the robot:
// named in run's words, exit 1, the wheels stopped before the line closes.
TEST(DriveProgram, APluginThatFailsInStepIsNamedAndTheWheelsStop) {
  // mode picks the plug-in's file, HostTest_crash.so for the first case, and what is the phrase
  // expected in the message.
  const struct {
    const char* mode;
    const char* what;
  } cases[] = {{"crash", "crashed with a bad memory access (SIGSEGV)"},
               {"throw", "threw an exception: the test plug-in gives up"},
               {"exit", "ended the process"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    CFolder dir;
    CChildProcess serve;
    ASSERT_TRUE(StartServe(serve, dir.Path, {"--log", "--baud", "none", "--quiet"}));
    const std::string plugin = std::string(TRIVANE_PLUGIN_DIR) + "/HostTest_" + c.mode + ".so";
    const CProgramResult r = RunProgram(kSim, DriveArgs(dir.Path, {plugin, "--quiet"}), dir.Path);
    // Even the crash has to end in a plain exit of 1, not in the program's death by SIGSEGV.
    EXPECT_EQ(r.ExitCode, 1);
    EXPECT_THAT(r.Err,
                HasSubstr("robot 0's plug-in " + plugin + " " + c.what + " in Step at tick 50"));
    // Leaves serve time to see the line close and log the hang-up that ExpectStoppedLast looks for
    // in the last line.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    serve.Kill(SIGTERM);
    ExpectStoppedLast(dir.Path + "/run/serial.log");
  }
}
