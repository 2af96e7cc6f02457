/*
 * Runs the built command-line program as a child process and checks its exit code, its two output
 * streams and the files it leaves behind. A test first asks for an emptied work folder under a
 * name of its own and starts the program there, so that relative paths in the arguments lead into
 * it. Exit code 2 stands for a request refused as misuse, 1 for one that fails on its input, its
 * output or a missing module. Macros that say which real plug-ins were built leave out or skip
 * many of the tests that need them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <utility>

#include "CliFiles.h"
#include "GenerationLogReader.h"
#include "ProgramRunner.h"
#include "SourceVersion.h"
#include "TestPaths.h"
#include "WorldFile.h"

namespace fs = std::filesystem;

namespace {

// One refused command line. Message is how standard error must begin, not the whole of it, so a
// row need not spell out what the program prints after it.
struct CUsageCase {
  const char* Name;
  std::vector<std::string> Args;
  const char* Message;
};

TEST(Cli, UsageErrorsExitWithCode2) {
  const CUsageCase cases[] = {
      {"no command", {}, "trivane-sim: which command?"},
      {"unknown command", {"fly"}, "trivane-sim: unknown command \"fly\""},
      {"unknown option", {"run", "--fast"}, "trivane-sim run: unknown option --fast"},
      {"missing value", {"run", "--ticks"}, "trivane-sim run: --ticks needs a value"},
      {"bad number",
       {"run", "--ticks", "ten"},
       "trivane-sim run: --ticks needs a whole number, not \"ten\""},
      {"two limits",
       {"run", "--ticks", "5", "--seconds", "1"},
       "trivane-sim run: give only one of --ticks, --seconds and --generations"},
      {"tick length out of range",
       {"run", "--tick-ms", "0"},
       "trivane-sim run: --tick-ms needs a whole number from 1 to 60000, not \"0\""},
      {"two plug-ins",
       {"run", "umbra", "genetic"},
       "trivane-sim run: unexpected argument \"genetic\" (one plug-in only)"},
      {"no threads",
       {"run", "--threads", "0"},
       "trivane-sim run: --threads needs a whole number from 1 to 1024, not \"0\""},
      {"info without plug-in", {"info"}, "trivane-sim info: which plug-in?"},
      {"world with arguments", {"world", "x"}, "trivane-sim world: takes no arguments"},
      {"plot without log", {"plot"}, "trivane-sim plot: which generation log?"},
  };
  const std::string dir = WorkDir("usage");
  for (const CUsageCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const CProgramResult r = RunProgram(kProgram, c.Args, dir);
    EXPECT_EQ(r.ExitCode, 2);
    // rfind from position 0 can match only at the very start, so a result of 0 means that the
    // output begins with the message. Text that follows is not checked.
    EXPECT_EQ(r.Err.rfind(c.Message, 0), 0u) << r.Err;
  }
}

TEST(Cli, HelpEverywhere) {
  const std::string dir = WorkDir("help");
  // info and plot are refused with code 2 when their argument is missing, as the usage cases show.
  // With --help they must answer 0 without it, so help has to win over the check for arguments.
  for (const char* command : {"run", "gui", "info", "world", "plot"}) {
    SCOPED_TRACE(command);
    const CProgramResult r = RunProgram(kProgram, {command, "--help"}, dir);
    EXPECT_EQ(r.ExitCode, 0);
    EXPECT_EQ(r.Out.rfind(std::string("Usage: trivane-sim ") + command, 0), 0u) << r.Out;
  }
  const CProgramResult r = RunProgram(kProgram, {"--help"}, dir);
  EXPECT_EQ(r.ExitCode, 0);
  EXPECT_NE(r.Out.find("Commands:"), std::string::npos);
}

TEST(Cli, VersionNamesTheVersionAndTheSourceRevisionAsRunJsonRecordsThem) {
  const std::string dir = WorkDir("version");
  const CProgramResult r = RunProgram(kProgram, {"--version"}, dir);
  EXPECT_EQ(r.ExitCode, 0);
  // The whole output is compared, so an extra line or a lost final line feed fails too.
  // ProgramVersion and SourceRevision are called in the test itself: test and program must come
  // from the same build to agree.
  EXPECT_EQ(r.Out, std::string("trivane-sim ") + ProgramVersion() + " (source revision " +
                       SourceRevision() + ")\n");
  EXPECT_EQ(r.Err, "");
  // The same two strings a run records.
  const CProgramResult run =
      RunProgram(kProgram, {"run", "--ticks", "5", "--no-pictures", "--out", dir + "/r"}, dir);
  ASSERT_EQ(run.ExitCode, 0) << run.Err;
  std::ifstream in(dir + "/r/run.json");
  const std::string record((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The record is searched as text, not parsed, so this also fixes its layout: the key, a colon,
  // one blank and the quoted value.
  EXPECT_NE(record.find(std::string("\"version\": \"") + ProgramVersion() + "\""),
            std::string::npos)
      << record;
  EXPECT_NE(record.find(std::string("\"source_revision\": \"") + SourceRevision() + "\""),
            std::string::npos)
      << record;
}

TEST(Cli, WorldPrintsTheDefaultWorldAsAValidWorldFile) {
  const std::string dir = WorkDir("world");
  const CProgramResult r = RunProgram(kProgram, {"world"}, dir);
  ASSERT_EQ(r.ExitCode, 0);
  CWorld w;
  std::string error;
  EXPECT_TRUE(LoadWorldFromBuffer(r.Out, "printed", w, error)) << error;
  // Loading alone would accept any valid world. The comparison adds that the printed text is the
  // default world's, byte for byte, with nothing printed around it.
  EXPECT_EQ(r.Out, DefaultWorldText());
}

TEST(Cli, AFullStandardOutputIsAFailure) {
  const std::string dir = WorkDir("full-output");
  // A log that can be read, so that the plot case below fails on its output and not on its input,
  // which would give exit code 1 as well.
  Write(dir + "/1700000000.csv", "1, 0.5, 0.25, 1.0, 42 \n2, 0.7, 0.2, 1.5, 40 \n");
  const struct {
    const char* Name;
    std::string Command;
  } cases[] = {
      {"world", "world"},
      {"help", "--help"},
      {"run's help", "run --help"},
      {"plot", "plot 1700000000.csv"},
      {"run", "run " + TestPlugin("straight") + " --ticks 10 --quiet --out r"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // The shell serves to point standard output at /dev/full, where writes fail for lack of space.
    // With exec the program takes the shell's place, so the exit code seen is the program's own.
    const CProgramResult r =
        RunProgram("/bin/sh", {"-c", "exec " + kProgram + " " + c.Command + " >/dev/full"}, dir);
    EXPECT_EQ(r.ExitCode, 1);
    EXPECT_NE(r.Err.find("trivane-sim: cannot write to standard output: No space left on device\n"),
              std::string::npos)
        << r.Err;
    // The first and the last match are at the same place only when there is a single one. Without
    // any match both searches would give npos and be equal too; the check above covers that.
    EXPECT_EQ(r.Err.find("trivane-sim:"), r.Err.rfind("trivane-sim:")) << "one message";
  }
  const CProgramResult world =
      RunProgram("/bin/sh", {"-c", "exec " + kProgram + " world >/dev/full"}, dir);
  // The loop looks for the message anywhere, since a case may print other things on standard
  // error. For the world command it must be the entire output.
  EXPECT_EQ(world.Err, "trivane-sim: cannot write to standard output: No space left on device\n");
}

TEST(Cli, BadWorldsAndBadPluginsExitWithCode1AndOneMessage) {
  const std::string dir = WorkDir("bad");
  // The comma between the two members on the third line is missing, so the parser stops at the
  // string "size". That string fills columns 24 to 29 and the error is placed at its last
  // character, hence 3:29 in the message below.
  Write(dir + "/syntax.json",
        "{\n  \"boxes\": [\n    { \"center\": [1, 2] \"size\": [1, 1] }\n  ]\n}\n");
  Write(dir + "/negative.json", "{\"cylinders\": [{\"center\": [3, 3], \"radius\": -1}]}");
  // The box covers x from -0.5 to 0.5 and y from -0.3 to 0.7. The file lists no robots, so it is
  // the default start that is found to overlap it, reported under the path /robots/0/start.
  Write(dir + "/inside.json", "{\"boxes\": [{\"center\": [0, 0.2], \"size\": [1, 1]}]}");
  struct CCase {
    const char* Name;
    std::vector<std::string> Args;
    std::string Message;
  } cases[] = {
      {"syntax",
       {"run", TestPlugin("straight"), "--world", "syntax.json"},
       "trivane-sim: syntax.json:3:29: syntax error while parsing object - unexpected string "
       "literal; expected '}'\n"},
      {"negative radius",
       {"run", TestPlugin("straight"), "--world", "negative.json"},
       "trivane-sim: negative.json: at /cylinders/0/radius: must be greater than 0, found -1\n"},
      {"start inside",
       {"run", TestPlugin("straight"), "--world", "inside.json"},
       "trivane-sim: inside.json: at /robots/0/start: the robot's start overlaps box 0 "
       "(/boxes/0)\n"},
      {"missing world",
       {"run", "--world", "nope.json"},
       "trivane-sim: nope.json: cannot open the world file: No such file or directory\n"},
      {"world is a folder",
       {"run", "--world", "."},
       "trivane-sim: .: is a folder, not a world file\n"},
      {"missing plug-in",
       {"run", "nope.so"},
       "trivane-sim: plug-in \"nope.so\": no such file (nope.so), and not one of the short names "
       "umbra, genetic, survival\n"},
      {"no export",
       {"run", TestPlugin("noexport")},
       "trivane-sim: " + TestPlugin("noexport") +
           ": not a plug-in: the library has no GetTrivaneInterface export\n"},
      {"null object",
       {"run", TestPlugin("null"), "--out", "null-run"},
       "trivane-sim: " + TestPlugin("null") + ": GetTrivaneInterface returned no object (null)\n"},
      {"info of a null object",
       {"info", TestPlugin("null")},
       "trivane-sim: " + TestPlugin("null") + ": GetTrivaneInterface returned no object (null)\n"},
  };
  for (const CCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const CProgramResult r = RunProgram(kProgram, c.Args, dir);
    EXPECT_EQ(r.ExitCode, 1);
    EXPECT_EQ(r.Err.rfind(c.Message, 0), 0u) << r.Err;
    // The expected messages end in a line feed, so exactly one in the whole output means that no
    // second line follows the message.
    EXPECT_EQ(std::count(r.Err.begin(), r.Err.end(), '\n'), 1) << r.Err;
  }
  // Runs without --out get their folder below runs, and most of the refused runs above give no
  // --out. The folder must therefore be made after the world and the plug-ins have been accepted.
  EXPECT_FALSE(fs::exists(dir + "/runs")) << "a refused run made no folder";
}

// A return to the start ends a trial only after the robot left its start:
// one that wiggles on the spot lands on its start pose without trials.
TEST(Cli, OnlyReturnsFromAwayCountAsTrials) {
  const std::string dir = WorkDir("trials");
  // Homing is back at its start every 50 ticks: 500 / 50 = 10 returns, each a trial. Wiggle is
  // back every second tick: 500 / 2 = 250 returns, none of them a trial. Straight never comes
  // back, so both counts stay 0.
  const struct {
    const char* Plugin;
    int Returns, Trials;
  } cases[] = {
      {"homing", 10, 10},  // 49 ticks out and turning, then put back
      {"wiggle", 250, 0},  // turns 20 degrees and back, 0.05 forward and back
      {"straight", 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Plugin);
    const std::string out = std::string("t-") + c.Plugin;
    const CProgramResult r = RunProgram(
        kProgram, {"run", TestPlugin(c.Plugin), "--ticks", "500", "--no-pictures", "--out", out},
        dir);
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    // The line feed belongs to the text searched for: without it "trials 0" or "trials 10" would
    // also match the beginning of a longer number or line.
    const std::string line = "returns to the start " + std::to_string(c.Returns) + ", trials " +
                             std::to_string(c.Trials) + "\n";
    EXPECT_NE(r.Out.find(line), std::string::npos) << r.Out;
    std::ifstream in(dir + "/" + out + "/summary.json");
    const nlohmann::json summary = nlohmann::json::parse(in);
    EXPECT_EQ(summary["returns"], c.Returns);
    EXPECT_EQ(summary["trials"], c.Trials);
    // With one robot in the world the total and the robot's own entry must be the same number, so
    // a count that is kept per robot but not summed, or the reverse, shows here.
    EXPECT_EQ(summary["robot"][0]["trials"], c.Trials);
  }
}

TEST(Cli, ARunWritesItsFilesIntoItsOwnFolderAndSummarises) {
  const std::string dir = WorkDir("run");
  // No --out here: the program has to choose the folder's name itself. The test finds it by
  // listing runs, where the emptied work folder guarantees that there is no folder of an earlier
  // test run.
  const CProgramResult r = RunProgram(
      kProgram, {"run", TestPlugin("homing"), "--ticks", "500", "--trace-every", "10"}, dir);
  ASSERT_EQ(r.ExitCode, 0) << r.Err;
  std::vector<fs::path> runs;
  for (const auto& e : fs::directory_iterator(dir + "/runs")) runs.push_back(e.path());
  ASSERT_EQ(runs.size(), 1u);
  const std::string name = runs[0].filename().string();
  // The name holds the plug-in's own name and that of its file, so runs of different plug-ins can
  // be told apart by their folders.
  EXPECT_NE(name.find("-HostTest_homing"), std::string::npos) << name;
  EXPECT_TRUE(fs::exists(runs[0] / "trace.csv"));
  EXPECT_TRUE(fs::exists(runs[0] / "arena.png"));
  // Homing writes no generation log, so there is nothing to plot; the arena picture does not
  // depend on one.
  EXPECT_FALSE(fs::exists(runs[0] / "fitness.png"));
  EXPECT_NE(r.Out.find("plug-in:      HostTest 0.1 by host tests"), std::string::npos) << r.Out;
  EXPECT_NE(r.Out.find("ticks:        500 of 10 ms"), std::string::npos) << r.Out;
  EXPECT_NE(r.Out.find("returns to the start 10"), std::string::npos) << r.Out;
  EXPECT_NE(r.Out.find("output:       " + fs::canonical(runs[0]).string()), std::string::npos);
  EXPECT_NE(r.Out.find("world:        default (built-in)"), std::string::npos);
  // Not a terminal: progress is a line every few seconds at most, and none with --quiet.
  const CProgramResult q = RunProgram(
      kProgram, {"run", TestPlugin("straight"), "--quiet", "--seconds", "2", "--out", "q"}, dir);
  ASSERT_EQ(q.ExitCode, 0) << q.Err;
  EXPECT_EQ(q.Err.find("progress"), std::string::npos) << q.Err;
  EXPECT_EQ(q.Err.find("robot 0:"), std::string::npos) << q.Err;
  // Seconds are simulated time and are turned into ticks: 2 seconds at 10 ms a tick are 2000 / 10
  // = 200 ticks.
  EXPECT_NE(q.Out.find("ticks:        200 of 10 ms"), std::string::npos) << q.Out;
}

// The rows of a trace's ticks that are every `every`-th or hold an event,
// with its header.
std::string EveryTickOrEvent(const std::string& trace, std::uint64_t every) {
  std::istringstream lines(trace);
  std::string row, kept, tick;
  std::getline(lines, row);
  kept = row + "\n";
  std::uint64_t number = 0;
  bool eventful = false;
  // Closes the tick gathered so far. Its rows are kept or dropped together: an event of one robot
  // also keeps the rows of the others at that tick, and the flag is cleared so that it does not
  // carry over to the next tick.
  auto keep = [&] {
    if (number % every == 0 || eventful) kept += tick;
    tick.clear();
    eventful = false;
  };
  while (std::getline(lines, row)) {
    const std::uint64_t n = std::stoull(row.substr(0, row.find(',')));
    // A tick has one row for each robot, all with the same number in the first column, so a new
    // number ends the tick before it. At the first row nothing has been gathered yet, and there is
    // nothing to close.
    if (n != number && !tick.empty()) keep();
    number = n;
    // The event is the last column, so a row without one ends in a comma. With two robots at tick
    // 150, one row ending in "return" and the other in a comma, the flag is set and both rows are
    // kept.
    eventful = eventful || row.back() != ',';
    tick += row + "\n";
  }
  // No later row ends the last tick, so it has to be closed here or its rows would be lost.
  if (!tick.empty()) keep();
  return kept;
}

// Two homing robots, one of them beside the east wall: returns every 50th
// tick and bumps between. The thinned trace is the full trace's rows of every
// 1000th tick and of every tick with an event, and run.json says so.
TEST(Cli, AThinnedTraceHoldsEveryTickWithAnEvent) {
  const std::string dir = WorkDir("thinned");
  Write(dir + "/pair.json", "{\"robots\": [{\"start\": [0, 0]}, {\"start\": [8.1, 0]}]}");
  // An interval of 1 gives the full trace to compare with. At 1000 only 20000 / 1000 = 20 ticks
  // are due by number, while a return every 50 ticks makes about 400 for a robot, so most of the
  // thinned rows are there because of events.
  const char* everies[2] = {"1", "1000"};
  std::string traces[2];
  for (int k = 0; k < 2; ++k) {
    const char* every = everies[k];
    const std::string out = std::string("every-") + every;
    const CProgramResult r =
        RunProgram(kProgram,
                   {"run", TestPlugin("homing"), "--world", "pair.json", "--ticks", "20000",
                    "--trace-every", every, "--no-pictures", "--quiet", "--out", out},
                   dir);
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    traces[k] = ReadAll(dir + "/" + out + "/trace.csv");
    const nlohmann::json run = nlohmann::json::parse(ReadAll(dir + "/" + out + "/run.json"));
    EXPECT_EQ(run["trace"]["every"], std::atoi(every));
    EXPECT_EQ(run["trace"]["event_ticks"], true);
  }
  const std::string& full = traces[0];
  // Both kinds of event have to occur in the full trace, or the comparison below would say nothing
  // about the missing kind.
  EXPECT_NE(full.find(",bump\n"), std::string::npos);
  EXPECT_NE(full.find(",return\n"), std::string::npos);
  const std::string expected = EveryTickOrEvent(full, 1000);
  // If nearly every tick had an event, the filter would keep nearly everything and a trace that
  // was not thinned could pass. Less than a fifth of the full size rules that out.
  EXPECT_LT(expected.size(), full.size() / 5) << "the trace is thinned";
  // Compared inside EXPECT_TRUE so that a failure prints two line counts and not two whole traces.
  EXPECT_TRUE(expected == traces[1])
      << "expected " << std::count(expected.begin(), expected.end(), '\n') << " lines, got "
      << std::count(traces[1].begin(), traces[1].end(), '\n');
}

TEST(Cli, AWorldNamesEachRobotsPluginAndRobotsShareIt) {
  const std::string dir = WorkDir("robots");
  // The first robot names its plug-in in the world file; the second names none and takes the one
  // from the command line. Both libraries are thus in use in the same run.
  Write(dir + "/two.json", "{\"robots\": [{\"start\": [0, 0], \"plugin\": \"" +
                               TestPlugin("wander") +
                               "\"}, {\"start\": [3, 3], \"heading\": 90}]}");
  const CProgramResult r = RunProgram(
      kProgram,
      {"run", TestPlugin("straight"), "--world", "two.json", "--ticks", "100", "--out", "o"}, dir);
  ASSERT_EQ(r.ExitCode, 0) << r.Err;
  EXPECT_NE(r.Out.find("world:        two.json (default, 2 robots)"), std::string::npos) << r.Out;
  // Robot 1 is the one without a plug-in of its own. Its even distance, 1.000 after 100 ticks or
  // 0.01 a tick, shows that it was given the straight plug-in and not the wandering one of robot
  // 0.
  EXPECT_NE(r.Out.find("robot 1:      distance 1.000"), std::string::npos) << r.Out;
  std::ifstream trace(dir + "/o/trace.csv");
  std::string line;
  int rows = 0;
  while (std::getline(trace, line)) ++rows;
  // One header and one row for each robot and tick: 1 + 2 * 100 = 201.
  EXPECT_EQ(rows, 1 + 2 * 100);
  const CProgramResult info = RunProgram(kProgram, {"info", TestPlugin("wander")}, dir);
  EXPECT_EQ(info.ExitCode, 0);
  EXPECT_NE(info.Out.find("name:         HostTest\nversion:      0.1\nauthor:       host tests\n"),
            std::string::npos)
      << info.Out;
}

TEST(Cli, GenerationsNeedAGenerationLog) {
  const std::string dir = WorkDir("generations");
  const CProgramResult r = RunProgram(
      kProgram, {"run", TestPlugin("straight"), "--generations", "2", "--out", "g"}, dir);
  // The plug-in writes no generation log, so a limit counted in generations could never be met.
  // That is refused as misuse, with code 2, although the plug-in itself is fine.
  EXPECT_EQ(r.ExitCode, 2);
  EXPECT_NE(r.Err.find("--generations needs a plug-in that writes a generation log"),
            std::string::npos)
      << r.Err;
}

TEST(Cli, PlotDrawsAGenerationLog) {
  const std::string dir = WorkDir("plot");
  Write(
      dir + "/1700000000.csv",
      "\"Generation\",\"Average\",\"SDev\",\"Max\",\"sec\"\n1, 0.500000, 0.250000, 1.000000, 42 \n"
      "2, 0.700000, 0.200000, 1.500000, 40 \n");
  const CProgramResult r = RunProgram(kProgram, {"plot", "1700000000.csv"}, dir);
  ASSERT_EQ(r.ExitCode, 0) << r.Err;
  // The picture takes the log's name with another ending and lies beside it.
  EXPECT_TRUE(fs::exists(dir + "/1700000000.png"));
  Write(dir + "/empty.csv", "\"Generation\",\"Average\",\"SDev\",\"Max\",\"sec\"\n");
  // A header without rows is a log with nothing to draw, and that counts as a failure, not as an
  // empty picture.
  EXPECT_EQ(RunProgram(kProgram, {"plot", "empty.csv"}, dir).ExitCode, 1);
}

// Short is the name given on the command line. Name is the beginning of what the summary prints
// after "plug-in:" and must contain a blank, because the info check cuts it at the first one.
// Limit is the option, with its value, that ends the run.
struct CRealPlugin {
  const char* Short;
  const char* Name;
  std::vector<std::string> Limit;
};

// A plug-in is listed only if its macro says that the build has it, so the result may be empty and
// a caller has to allow for that.
std::vector<CRealPlugin> RealPlugins() {
  std::vector<CRealPlugin> out;
#ifdef HAVE_DLL_Umbra
  out.push_back({"umbra", "UMBRAM 1.0 by QVL-MARBECK: Khepera Simulator", {"--ticks", "3000"}});
#endif
#ifdef HAVE_DLL_Pelomar_Khepera2
  out.push_back({"genetic",
                 "Brutgarten 1.0 by Kolbrixen: Roboter, mit Genetischem Lernalgorithmus.",
                 {"--generations", "1"}});
#endif
#ifdef HAVE_DLL_Pelomar_Khepera1
  out.push_back({"survival",
                 "GA_VIGIL 1.0 by Zaphrel: a generic algorithm to keep alive.",
                 {"--ticks", "5000"}});
#endif
  return out;
}

TEST(Cli, NoPicturesLeavesThemOut) {
  const std::string dir = WorkDir("no-pictures");
  const CProgramResult r = RunProgram(
      kProgram, {"run", TestPlugin("homing"), "--ticks", "50", "--out", "o", "--no-pictures"}, dir);
  ASSERT_EQ(r.ExitCode, 0) << r.Err;
  EXPECT_TRUE(fs::exists(dir + "/o/trace.csv"));
  EXPECT_FALSE(fs::exists(dir + "/o/arena.png"));
  // The trace is still written, and the summary says outright that there are no pictures, so their
  // absence cannot be taken for a failure.
  EXPECT_NE(r.Out.find("pictures:     none\n"), std::string::npos) << r.Out;
}

// Libraries are looked for beside the program and in the system, never in
// the folder a run starts from: a file there with a library's name is
// neither loaded nor in the way.
TEST(Cli, ALibraryNamedInTheCurrentFolderIsNeverLoaded) {
  const std::string dir = WorkDir("current-folder-libraries");
  for (const char* name : {"libz.so.1", "libQt6Gui.so.6", "libQt6Core.so.6", "libwinkit.so"})
    std::ofstream(dir + "/" + name) << "not a library\n";
  // Pictures are left on, so the module that draws them has to be loaded while the false libraries
  // lie in the current folder. The arena picture below is the sign that the real ones were found.
  const CProgramResult r =
      RunProgram(kProgram, {"run", "genetic", "--ticks", "300", "--out", "o", "--quiet"}, dir);
  ASSERT_EQ(r.ExitCode, 0) << r.Err;
  EXPECT_TRUE(fs::exists(dir + "/o/arena.png"));
}

// The program links no Qt: its pictures and windows are modules it finds in
// ../lib/trivane/ beside itself. Without them a run keeps its other files
// and says which file is missing; with them copied beside it, it draws.
TEST(Cli, ThePicturesAndWindowsComeFromModulesBesideTheProgram) {
  const std::string dir = WorkDir("modules");
  fs::create_directories(dir + "/bin");
  fs::create_directories(dir + "/lib/trivane");
  // The program is copied because it looks for its modules from its own place. Started from here
  // it sees the new, empty lib/trivane and not the modules of the build.
  fs::copy_file(kProgram, dir + "/bin/trivane-sim", fs::copy_options::overwrite_existing);
  const std::string program = dir + "/bin/trivane-sim";
  // The messages name the resolved path, so the expected text needs it too; a symbolic link on the
  // way to the work folder would otherwise make them differ.
  const std::string modules = fs::canonical(dir + "/lib/trivane").string();
  for (const char* m : {"trivane-pictures.so", "trivane-window.so"}) fs::remove(modules + "/" + m);

  auto run = [&](const std::string& out) {
    return RunProgram(program, {"run", TestPlugin("homing"), "--ticks", "20", "--out", out}, dir);
  };
  CProgramResult r = run("without");
  // The missing picture makes the run a failure, yet it comes after the simulation: the trace must
  // be there all the same.
  EXPECT_EQ(r.ExitCode, 1);
  EXPECT_NE(r.Err.find("arena.png: cannot draw the picture: " + modules +
                       "/trivane-pictures.so: no such file"),
            std::string::npos)
      << r.Err;
  EXPECT_TRUE(fs::exists(dir + "/without/trace.csv"));
  EXPECT_FALSE(fs::exists(dir + "/without/arena.png"));
  // Even the help of gui comes from the window module, so the module can be tested for without
  // opening a window.
  r = RunProgram(program, {"gui", "--help"}, dir);
  EXPECT_EQ(r.ExitCode, 1);
  EXPECT_EQ(r.Err, "trivane-sim: " + modules +
                       "/trivane-window.so: no such file (a part of trivane-sim that belongs "
                       "beside it)\n");

  for (const char* m : {"trivane-pictures.so", "trivane-window.so"})
    fs::copy_file(std::string(TRIVANE_BUILD_DIR) + "/lib/trivane/" + m, modules + "/" + m);
  // The window layer the window module links, where the build keeps it.
  fs::copy_file(std::string(TRIVANE_BUILD_DIR) + "/lib/libwinkit.so", dir + "/lib/libwinkit.so",
                fs::copy_options::overwrite_existing);
  // The same program and arguments as before, with a new output folder. The modules copied in
  // between are the one difference, so the change from 1 to 0 is due to them.
  r = run("with");
  EXPECT_EQ(r.ExitCode, 0) << r.Err;
  EXPECT_TRUE(fs::exists(dir + "/with/arena.png"));
  r = RunProgram(program, {"gui", "--help"}, dir);
  EXPECT_EQ(r.ExitCode, 0) << r.Err;
  EXPECT_NE(r.Out.find("trivane-sim gui"), std::string::npos) << r.Out;
}

TEST(Cli, EachRealPluginRunsThroughTheCommandLine) {
  const std::vector<CRealPlugin> plugins = RealPlugins();
  if (plugins.empty()) GTEST_SKIP() << "no real plug-ins in this build";
  for (const CRealPlugin& p : plugins) {
    SCOPED_TRACE(p.Short);
    const std::string dir = WorkDir(std::string("real-") + p.Short);
    std::vector<std::string> args = {"run", p.Short, "--out", "out", "--quiet"};
    // The limit comes after the common arguments because it differs: two of the plug-ins are
    // stopped by ticks, the genetic one by a finished generation.
    args.insert(args.end(), p.Limit.begin(), p.Limit.end());
    const CProgramResult r = RunProgram(kProgram, args, dir);
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    EXPECT_NE(r.Out.find(std::string("plug-in:      ") + p.Name), std::string::npos) << r.Out;
    EXPECT_TRUE(fs::exists(dir + "/out/trace.csv"));
    EXPECT_TRUE(fs::exists(dir + "/out/arena.png"));
    const CProgramResult info = RunProgram(kProgram, {"info", p.Short}, dir);
    EXPECT_EQ(info.ExitCode, 0);
    // Takes the text up to the first blank: "UMBRAM 1.0 by ..." gives "UMBRAM". info prints name,
    // version and author on separate lines, so the bare name is what has to stand before the line
    // feed.
    const std::string name(p.Name, std::strchr(p.Name, ' '));
    EXPECT_NE(info.Out.find("name:         " + name + "\n"), std::string::npos) << info.Out;
    // The run's own logs lie one level down, in out. A log directly in the work folder could only
    // come from info, which loads the plug-in with that folder as the current one.
    EXPECT_TRUE(FindGenerationLogs(dir).empty()) << "info leaves no plug-in files behind";
    if (std::string(p.Short) == "genetic") {
      EXPECT_EQ(ReadGenerationLogs(dir + "/out").size(), 1u);
      EXPECT_TRUE(fs::exists(dir + "/out/log"));
      EXPECT_TRUE(fs::exists(dir + "/out/fitness.png"));
      EXPECT_NE(r.Out.find("generations:  1; last (1): average fitness"), std::string::npos)
          << r.Out;
    } else {
      // Umbra has no generations; the survival plug-in keeps them in its window.
      EXPECT_FALSE(fs::exists(dir + "/out/fitness.png"));
      EXPECT_NE(r.Out.find("generations:  not reported: the plug-in writes no generation log\n"),
                std::string::npos)
          << r.Out;
    }
  }
}

#ifdef HAVE_DLL_Pelomar_Khepera2
TEST(Cli, GenerationsCountOnlyTheRunsOwnRowsAndEndEvenWhenEveryRunEndsAtOnce) {
  const std::string dir = WorkDir("genetic-generations");
  // A second run into the same folder (with --force) counts its own generations.
  for (int n = 0; n < 2; ++n) {
    SCOPED_TRACE(n);
    std::vector<std::string> args = {"run",   "genetic", "--generations", "1",
                                     "--out", "same",    "--quiet"};
    if (n == 1) args.push_back("--force");
    const CProgramResult r = RunProgram(kProgram, args, dir);
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    // The folder already holds the log of the first run when the second starts. If its rows were
    // counted as well, the second run would report 2 generations, or stop before finishing one of
    // its own.
    EXPECT_NE(r.Out.find("generations:  1; last (1): average fitness"), std::string::npos) << r.Out;
  }
  // A wall so close to the start that every run ends at its first tick with
  // the robot still at the start: no return is ever seen.
  Write(dir + "/close.json", "{\"walls\": [{\"from\": [-1, 0.27], \"to\": [1, 0.27]}]}");
  const CProgramResult r = RunProgram(kProgram,
                                      {"run", "genetic", "--world", "close.json", "--generations",
                                       "2", "--out", "close", "--quiet"},
                                      dir);
  ASSERT_EQ(r.ExitCode, 0) << r.Err;
  // The run has no other limit than the 2 generations and still ends with 0 returns. The count
  // must therefore rest on the log's rows and not on the robot's returns to its start.
  EXPECT_NE(r.Out.find("distance 0.000, bumps 0, returns to the start 0"), std::string::npos)
      << r.Out;
  EXPECT_NE(r.Out.find("generations:  2; last (2)"), std::string::npos) << r.Out;
}
#endif

#ifdef HAVE_DLL_Pelomar_Khepera2
TEST(Cli, ForceRemovesTheEarlierRunsOwnFilesAndKeepsTheUsersOthers) {
  const std::string dir = WorkDir("force-earlier-files");
  const CProgramResult genetic =
      RunProgram(kProgram, {"run", "genetic", "--generations", "1", "--out", "o", "--quiet"}, dir);
  ASSERT_EQ(genetic.ExitCode, 0) << genetic.Err;
  ASSERT_EQ(FindGenerationLogs(dir + "/o").size(), 1u);
  Write(dir + "/o/notes.txt", "mine\n");
  // Neither run here makes a folder robot-3. It goes by its name alone, with all that is in it,
  // while notes.txt has no name that a run uses and stays.
  fs::create_directories(dir + "/o/robot-3");
  Write(dir + "/o/robot-3/old.txt", "an earlier run's robot folder\n");
  // Umbra writes no generation log, so any log or fitness plot found afterwards would be a
  // leftover of the genetic run, and the summary would mix the results of two runs.
  const CProgramResult umbra = RunProgram(
      kProgram, {"run", "umbra", "--ticks", "5", "--out", "o", "--quiet", "--force"}, dir);
  ASSERT_EQ(umbra.ExitCode, 0) << umbra.Err;
  EXPECT_TRUE(FindGenerationLogs(dir + "/o").empty());
  for (const char* gone : {"log", "fitness.png", "robot-3"})
    EXPECT_FALSE(fs::exists(dir + "/o/" + gone)) << gone;
  EXPECT_EQ(ReadAll(dir + "/o/notes.txt"), "mine\n");
  EXPECT_NE(umbra.Out.find("ticks:        5 of 10 ms"), std::string::npos) << umbra.Out;
}
#endif

#ifdef HAVE_DLL_Pelomar_Khepera2
TEST(Cli, EachRobotOfAWorldKeepsItsOwnLogsInItsOwnFolder) {
  const std::string dir = WorkDir("genetic-robots");
  Write(dir + "/two.json", "{\"robots\": [{\"start\": [0, 0]}, {\"start\": [5, -5]}]}");
  const CProgramResult r = RunProgram(
      kProgram,
      {"run", "genetic", "--world", "two.json", "--generations", "2", "--out", "o", "--quiet"},
      dir);
  ASSERT_EQ(r.ExitCode, 0) << r.Err;
  EXPECT_TRUE(FindGenerationLogs(dir + "/o").empty()) << "no log shared by the robots";
  for (const char* robot : {"robot-0", "robot-1"}) {
    SCOPED_TRACE(robot);
    const std::string folder = dir + "/o/" + robot;
    const std::vector<std::string> logs = FindGenerationLogs(folder);
    ASSERT_EQ(logs.size(), 1u);
    const std::string text = ReadAll(logs[0]);
    // A second header would be a sign that both robots had started a log in the same file.
    EXPECT_EQ(text.find("\"Generation\""), text.rfind("\"Generation\"")) << "one header";
    std::vector<CGenerationRow> rows;
    ASSERT_TRUE(ReadGenerationLog(logs[0], rows));
    ASSERT_GE(rows.size(), 2u);
    // The numbers run 1, 2, 3 without a gap or repeat. Rows of the other robot mixed into this log
    // would bring the same numbers twice.
    for (std::size_t k = 0; k < rows.size(); ++k) EXPECT_EQ(rows[k].Generation, int(k) + 1);
    EXPECT_TRUE(fs::exists(folder + "/log"));
    EXPECT_TRUE(fs::exists(folder + "/fitness.png"));
  }
  // Robot 0 is reported under the plain label and robot 1 under "generations 1:", so both lines
  // have to be there, each with the robot's own count.
  EXPECT_NE(r.Out.find("generations:  2; last (2): average fitness"), std::string::npos) << r.Out;
  EXPECT_NE(r.Out.find("generations 1: 2; last (2): average fitness"), std::string::npos) << r.Out;
  EXPECT_NE(r.Out.find("pictures:     " + fs::canonical(dir).string() + "/o/arena.png, " +
                       fs::canonical(dir).string() + "/o/robot-0/fitness.png, "),
            std::string::npos)
      << r.Out;
}

// Plug-ins that take up the folder they are told write there whatever the
// current directory; the host enters the folder around every call of one
// that does not, so its files land there too, beside the others'.
TEST(Cli, APlugInThatIgnoresItsFolderIsStillRunInItWithOthersThatTakeItUp) {
  const std::string dir = WorkDir("told-folders");
  const std::string steplog = TestPlugin("steplog");
  // Builds one entry of the world file. The four robots stand in a row at y = -6, 4 apart, and
  // their order in the list decides their folder: the second one gets robot-1.
  auto robot = [](const char* x, const std::string& plugin) {
    return "{\"start\": [" + std::string(x) + ", -6], \"plugin\": \"" + plugin + "\"}";
  };
  Write(dir + "/four.json", "{\"robots\": [" + robot("-6", "umbra") + ", " + robot("-2", steplog) +
                                ", " + robot("2", "genetic") + ", " + robot("6", steplog) + "]}");
  const CProgramResult r = RunProgram(
      kProgram, {"run", "--world", "four.json", "--ticks", "40", "--out", "o", "--quiet"}, dir);
  ASSERT_EQ(r.ExitCode, 0) << r.Err;
  std::string ticks;
  for (int t = 1; t <= 40; ++t) ticks += std::to_string(t) + "\n";
  // The empty name is the run's folder itself, where neither file may land. Umbra in robot-0
  // writes neither, robot-1 and robot-3 have the plug-in that ignores its folder, and robot-2 has
  // the genetic one.
  struct CFolderCase {
    const char* Folder;
    bool Steps;  // the plug-in that ignores its folder wrote its steps here
    bool Log;    // the genetic plug-in's generation log is here
  } cases[] = {
      {"", false, false},        {"/robot-0", false, false}, {"/robot-1", true, false},
      {"/robot-2", false, true}, {"/robot-3", true, false},
  };
  for (const CFolderCase& c : cases) {
    SCOPED_TRACE(c.Folder);
    const std::string folder = dir + "/o" + c.Folder;
    ASSERT_TRUE(fs::is_directory(folder));
    EXPECT_EQ(fs::exists(folder + "/steps"), c.Steps);
    if (c.Steps) {
      EXPECT_EQ(ReadAll(folder + "/steps"), ticks) << "every Step in its folder";
    }
    EXPECT_EQ(FindGenerationLogs(folder).size(), c.Log ? 1u : 0u);
  }
  // This is where the program was started, and where a relative path would lead if the current
  // directory were left as it was.
  EXPECT_FALSE(fs::exists(dir + "/steps"));
  // The folder is the host's own business: neither recorded nor noted.
  const nlohmann::json robots = nlohmann::json::parse(ReadAll(dir + "/o/run.json"))["robots"];
  ASSERT_EQ(robots.size(), 4u);
  for (const nlohmann::json& robot : robots) {
    EXPECT_TRUE(robot["variables"].empty()) << robot;
    EXPECT_TRUE(robot["ignored"].empty()) << robot;
  }
  EXPECT_EQ(r.Err.find("TRIVANE_FOLDER"), std::string::npos) << r.Err;
}

TEST(Cli, NoFitnessPlotBeforeAGenerationHasFinished) {
  const std::string dir = WorkDir("genetic-short");
  const CProgramResult r =
      RunProgram(kProgram, {"run", "genetic", "--ticks", "10", "--out", "o", "--quiet"}, dir);
  ASSERT_EQ(r.ExitCode, 0) << r.Err;
  // The log exists after 10 ticks, though no generation is complete. Whether there is a plot must
  // thus depend on the log's rows and not on the file being there.
  EXPECT_EQ(FindGenerationLogs(dir + "/o").size(), 1u);
  EXPECT_FALSE(fs::exists(dir + "/o/fitness.png"));
  EXPECT_NE(r.Out.find("generations:  none completed yet (no fitness plot)\n"), std::string::npos)
      << r.Out;
  EXPECT_EQ(r.Out.find("fitness.png"), std::string::npos) << r.Out;
}
#endif

TEST(Cli, PluginObjectsAreReleasedWhileTheirRecordsStillExist) {
  // The second robot's plug-in gives no object: the run stops, and the first
  // robot's object, which reads its records in Release, goes first.
  const std::string dir = WorkDir("release-order");
  Write(dir + "/two.json", "{\"robots\": [{\"start\": [0, 0], \"plugin\": \"" +
                               TestPlugin("lastlook") + "\"}, {\"start\": [3, 3], \"plugin\": \"" +
                               TestPlugin("null") + "\"}]}");
  const CProgramResult bad =
      RunProgram(kProgram, {"run", "--world", "two.json", "--out", "o"}, dir);
  EXPECT_EQ(bad.ExitCode, 1) << bad.Err;
  // The message has to be the whole of standard error: anything the first robot's plug-in reported
  // while it was released would show up here.
  EXPECT_EQ(bad.Err, "trivane-sim: " + TestPlugin("null") +
                         ": GetTrivaneInterface returned no object (null)\n");
  // The other two ways out with the same plug-in: a run that reaches its end, and one refused with
  // code 2 because the plug-in writes no generation log. The object is already there at both and
  // has to be released in order.
  const CProgramResult good = RunProgram(
      kProgram, {"run", TestPlugin("lastlook"), "--ticks", "10", "--out", "p", "--quiet"}, dir);
  EXPECT_EQ(good.ExitCode, 0) << good.Err;
  const CProgramResult refused = RunProgram(
      kProgram, {"run", TestPlugin("lastlook"), "--generations", "1", "--out", "q", "--quiet"},
      dir);
  EXPECT_EQ(refused.ExitCode, 2) << refused.Err;
}

TEST(Cli, ShortNamesAreFoundBesideAnInstalledProgram) {
#ifndef HAVE_DLL_Umbra
  GTEST_SKIP() << "DLL_Umbra is not part of this build";
#else
  // PREFIX/bin/trivane-sim finds PREFIX/lib/trivane/plugins/DLL_Umbra.so.
  const std::string prefix = WorkDir("installed");
  fs::create_directories(prefix + "/bin");
  fs::create_directories(prefix + "/lib/trivane/plugins");
  fs::copy_file(kProgram, prefix + "/bin/trivane-sim");
  fs::copy_file(std::string(TRIVANE_PLUGIN_DIR) + "/DLL_Umbra.so",
                prefix + "/lib/trivane/plugins/DLL_Umbra.so");
  const CProgramResult r = RunProgram(prefix + "/bin/trivane-sim", {"info", "umbra"}, prefix);
  ASSERT_EQ(r.ExitCode, 0) << r.Err;
  // The program reports the resolved path of the library, so the prefix is resolved as well before
  // the two are compared.
  EXPECT_NE(r.Out.find("file:         " + fs::canonical(prefix).string() +
                       "/lib/trivane/plugins/DLL_Umbra.so\n"),
            std::string::npos)
      << r.Out;
  // Only Umbra was copied to this prefix. The genetic plug-in must be reported missing even when
  // the build has it; finding it would mean that the search had left the installed folders.
  const CProgramResult missing =
      RunProgram(prefix + "/bin/trivane-sim", {"info", "genetic"}, prefix);
  EXPECT_EQ(missing.ExitCode, 1);
  EXPECT_NE(missing.Err.find("DLL_Pelomar_Khepera2.so is in neither"), std::string::npos)
      << missing.Err;
#endif
}

#ifdef HAVE_DLL_Pelomar_Khepera2
// DISPLAY names a display that is not there: the generation's beep and the
// pictures open no display, and the run ends as without one.
TEST(Cli, AGeneticRunWithAStaleDisplayFinishesWithItsLogAndPictures) {
  const std::string dir = WorkDir("genetic-stale-display");
  // A null value means that the variable is removed. The two others are taken away so that neither
  // a chosen Qt platform nor a Wayland display can hide what the stale DISPLAY does.
  const std::pair<const char*, const char*> environment[] = {
      {"DISPLAY", ":99"}, {"QT_QPA_PLATFORM", nullptr}, {"WAYLAND_DISPLAY", nullptr}};
  std::vector<std::optional<std::string>> saved;
  for (const auto& [name, value] : environment) {
    const char* old = std::getenv(name);
    // The old value is copied into a string, because the pointer from getenv need not stay valid
    // once the environment is changed. An empty optional records that the variable was not set,
    // which is different from set but empty.
    saved.push_back(old != nullptr ? std::optional<std::string>(old) : std::nullopt);
    value != nullptr ? ::setenv(name, value, 1) : ::unsetenv(name);
  }
  const CProgramResult r = RunProgram(
      kProgram, {"run", "genetic", "--generations", "2", "--out", "stale", "--quiet"}, dir);
  // The child inherits the test's own environment, so the change was made in this process and must
  // be undone. It comes before the first ASSERT, which leaves the test on failure and would pass
  // the stale display on to later tests.
  for (std::size_t i = 0; i < saved.size(); ++i)
    saved[i] ? ::setenv(environment[i].first, saved[i]->c_str(), 1)
             : ::unsetenv(environment[i].first);
  ASSERT_EQ(r.ExitCode, 0) << r.Err;
  EXPECT_NE(r.Out.find("generations:  2; last (2)"), std::string::npos) << r.Out;
  for (const char* picture : {"arena.png", "fitness.png"})
    EXPECT_TRUE(fs::exists(dir + "/stale/" + picture)) << picture;
}
#endif

TEST(Cli, ASynchronousWorldRunsToTheSameFilesOnAnyNumberOfThreads) {
  const std::string dir = WorkDir("threads");
  std::string robots;
  // Sixty robots in 6 rows of 10, 1.8 apart, starting at -8.1 in both directions. Robot 23 is in
  // column 3 of row 2: x = -8.1 + 5.4 = -2.7, y = -8.1 + 3.6 = -4.5, heading 23 * 37 = 851
  // degrees, more than a full turn.
  for (int i = 0; i < 60; ++i)
    robots += std::string(i ? ", " : "") + "{\"start\": [" + std::to_string(-8.1 + (i % 10) * 1.8) +
              ", " + std::to_string(-8.1 + (i / 10) * 1.8) +
              "], \"heading\": " + std::to_string(i * 37) + "}";
  Write(dir + "/crowd.json", "{\"update\": \"synchronous\", \"robots\": [" + robots + "]}");
  for (const char* threads : {"1", "3"}) {
    const CProgramResult r =
        RunProgram(kProgram,
                   {"run", TestPlugin("wander"), "--world", "crowd.json", "--ticks", "300", "--out",
                    std::string("t") + threads, "--threads", threads, "--quiet", "--no-pictures"},
                   dir);
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
  }
  const std::string one = ReadAll(dir + "/t1/trace.csv");
  // ReadAll gives an empty string for a file it cannot open, and two empty traces would be equal.
  // At least 50 bytes for each of 60 * 300 rows, 900000 in all, shows that there is something to
  // compare.
  EXPECT_GT(one.size(), 60u * 300 * 50);
  EXPECT_TRUE(one == ReadAll(dir + "/t3/trace.csv"));
}

TEST(Cli, TwoUmbraRunsWithTheSameArgumentsGiveIdenticalTraces) {
#ifndef HAVE_DLL_Umbra
  GTEST_SKIP() << "DLL_Umbra is not part of this build";
#else
  const std::string dir = WorkDir("umbra-twice");
  for (const char* out : {"a", "b"})
    ASSERT_EQ(
        RunProgram(kProgram, {"run", "umbra", "--ticks", "20000", "--out", out, "--quiet"}, dir)
            .ExitCode,
        0);
  const std::string a = ReadAll(dir + "/a/trace.csv");
  // As with the threads, the size comes first so that two missing or cut-off traces cannot pass as
  // identical: 20000 ticks at 50 bytes are a million.
  EXPECT_GT(a.size(), 20000u * 50);
  EXPECT_TRUE(a == ReadAll(dir + "/b/trace.csv"));
#endif
}

}  // namespace
