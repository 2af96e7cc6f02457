// Experiments through the program and through RunSimulation: repeatable
// with a seed, varied by parameters and individual files, recorded in
// run.json and summary.json.
#include <gtest/gtest.h>

#include <cmath>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>

#include "CommandLine.h"
#include "GenerationLogReader.h"
#include "ProgramRunner.h"
#include "RunCommand.h"
#include "TempDir.h"

namespace fs = std::filesystem;

namespace {

// The built program, run as a child process by RunProgram. RunHere instead calls the same run code
// linked into this test binary, so the tests can compare the two ways of running.
const std::string kProgram = std::string(TRIVANE_BIN_DIR) + "/trivane-sim";

// Empties the folder before handing it out, because the tests assert exact sets of files and the
// absence of folders, which leftovers of an earlier test run would upset. Each caller needs a name
// of its own: a second call with the same name deletes what the first one left.
std::string FreshFolder(const std::string& name) {
  const std::string dir = std::string(TRIVANE_BUILD_DIR) + "/host-experiment-tests/" + name;
  // On a folder that does not exist yet remove_all simply removes nothing, so the first run needs
  // no special case.
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

// Text that is not valid JSON makes parse throw, which GoogleTest reports as a failure of the
// calling test.
nlohmann::json Json(const fs::path& path) { return nlohmann::json::parse(ReadFile(path)); }

// The files of a run folder an experiment compares, by name: all but the
// records (which hold times) and the pictures.
std::map<std::string, std::string> Outputs(const fs::path& dir) {
  // The map orders the files by name. directory_iterator gives no fixed order, so without this two
  // equal folders could list differently in Names. Comparing two maps checks both the names and
  // the full contents.
  std::map<std::string, std::string> files;
  for (const auto& e : fs::directory_iterator(dir)) {
    const std::string name = e.path().filename().string();
    if (name == "run.json" || name == "summary.json" || e.path().extension() == ".png") continue;
    files[name] = ReadFile(e.path());
  }
  return files;
}

// The names come out in ascending character order, digits before letters, so an expected list has
// to be written that way: "946684800.csv", "log", "trace.csv".
std::vector<std::string> Names(const std::map<std::string, std::string>& files) {
  std::vector<std::string> names;
  for (const auto& f : files) names.push_back(f.first);
  return names;
}

// One run inside this process, with its summary swallowed.
int RunHere(const std::vector<std::string>& args) {
  // The arguments start after the command word, since ParseRunOptions is given only the options of
  // "run". Arguments that do not parse return 2 without starting a simulation, so a caller
  // expecting 0 notices them.
  CRunOptions options;
  bool help = false;
  std::string error;
  if (!ParseRunOptions(args, options, help, error)) return 2;
  // Both output streams go to one temporary file, which the system deletes when it is closed.
  std::FILE* sink = std::tmpfile();
  const int code = RunSimulation(options, sink, sink);
  std::fclose(sink);
  return code;
}

// One plug-in of the seed test. Length holds the options that end its run, and Files must be in
// the sorted order that Names returns.
struct CSeedCase {
  const char* Plugin;
  std::vector<std::string> Length;
  std::vector<std::string> Files;  // what the seeded run leaves
  bool SeedMatters;                // false: the plug-in draws no random numbers
};

// Makes five runs for each plug-in: "a" and "b" in processes of their own, "c" and "d" in this
// one, all with seed 11, then "e" with seed 12. The run "d" would show state that "c" left behind
// in the process, which separate processes cannot show.
TEST(Experiment, TheSameSeedRepeatsEveryFileInAnotherProcessAndInThisOne) {
  // A seeded run also gets a simulated clock starting at 946684800, and the generation log is
  // named after that start. This is why the log's name can be written down here and is the same in
  // each repeat.
  const CSeedCase cases[] = {
      {"genetic", {"--generations", "1"}, {"946684800.csv", "log", "trace.csv"}, true},
      {"survival", {"--generations", "1"}, {"946684800.csv", "trace.csv"}, true},
      {"umbra", {"--ticks", "3000"}, {"trace.csv"}, false},
  };
  for (const CSeedCase& c : cases) {
    SCOPED_TRACE(c.Plugin);
    const std::string dir = FreshFolder(std::string("seed-") + c.Plugin);
    // The output folder is passed as a full path because the runs inside this process do not work
    // in dir, unlike the child processes, for which RunProgram is given dir.
    auto args = [&](const std::string& seed, const std::string& out) {
      std::vector<std::string> a = {"run",     c.Plugin, "--seed",       seed,
                                    "--quiet", "--out",  dir + "/" + out};
      a.insert(a.end(), c.Length.begin(), c.Length.end());
      return a;
    };
    ASSERT_EQ(RunProgram(kProgram, args("11", "a"), dir).ExitCode, 0);
    ASSERT_EQ(RunProgram(kProgram, args("11", "b"), dir).ExitCode, 0);
    // The same runs inside this process, twice.
    for (const char* out : {"c", "d"}) {
      // The list begins with the command word "run", which RunHere does not take, so the next line
      // passes it from the second element on.
      const std::vector<std::string> here = args("11", out);
      ASSERT_EQ(RunHere({here.begin() + 1, here.end()}), 0);
    }
    const auto a = Outputs(dir + "/a");
    EXPECT_EQ(Names(a), c.Files);
    EXPECT_EQ(Outputs(dir + "/b"), a) << "another process";
    EXPECT_EQ(Outputs(dir + "/c"), a) << "this process";
    EXPECT_EQ(Outputs(dir + "/d"), a) << "this process, a second time";
    ASSERT_EQ(RunProgram(kProgram, args("12", "e"), dir).ExitCode, 0);
    // With another seed each listed file has to differ, not just one of them. For a plug-in
    // without random numbers the whole set has to stay equal instead, which shows that the seed
    // itself leaks into no compared file.
    const auto e = Outputs(dir + "/e");
    if (c.SeedMatters)
      for (const std::string& name : c.Files) EXPECT_NE(e.at(name), a.at(name)) << name;
    else
      EXPECT_EQ(e, a);
  }
}

// Robot i is seeded with the run's seed plus i, so with --seed 4 robot 0 gets 4 and robot 1 gets
// 5. Without the offset two robots of the same plug-in would draw the same random numbers.
TEST(Experiment, SeveralRobotsEachStartFromTheirOwnSeedAndRepeat) {
  const std::string dir = FreshFolder("robots");
  // The stream is a temporary, destroyed at the end of this statement, so the file is flushed and
  // closed before the program reads it.
  std::ofstream(dir + "/two.json")
      << R"({"robots": [{"start": [0, 0]}, {"start": [-6, -6], "heading": 45}]})";
  for (const char* out : {"a", "b"}) {
    const CProgramResult r =
        RunProgram(kProgram,
                   {"run", "genetic", "--world", "two.json", "--seed", "4", "--generations", "1",
                    "--save-best", std::string(out) + "-best.csv", "--quiet", "--out", out},
                   dir);
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
  }
  // With several robots each one's own files go to a subfolder robot-i, while the run keeps a
  // single trace.csv beside those subfolders.
  for (const char* robot : {"robot-0", "robot-1"})
    EXPECT_EQ(Outputs(dir + "/b/" + robot), Outputs(dir + "/a/" + robot)) << robot;
  EXPECT_EQ(ReadFile(dir + "/b/trace.csv"), ReadFile(dir + "/a/trace.csv"));
  // Both logs have the same name because the robots share the clock's start, so only their
  // contents can tell the seeds apart.
  EXPECT_NE(ReadFile(dir + "/a/robot-0/946684800.csv"), ReadFile(dir + "/a/robot-1/946684800.csv"))
      << "robot 1 starts from seed 5";
  EXPECT_EQ(ReadFile(dir + "/b-best.csv"), ReadFile(dir + "/a-best.csv"));
  // Robot 0 saves under the name as given; for robot 1 the number goes in before the extension, so
  // a-best.csv becomes a-best-1.csv and the robots do not overwrite each other.
  EXPECT_EQ(ReadFile(dir + "/b-best-1.csv"), ReadFile(dir + "/a-best-1.csv"));
  EXPECT_NE(ReadFile(dir + "/a-best.csv"), ReadFile(dir + "/a-best-1.csv"));
  const nlohmann::json robots = Json(dir + "/a/run.json")["robots"];
  EXPECT_EQ(robots[1]["variables"]["TRIVANE_SEED"], "5");
  EXPECT_EQ(robots[1]["variables"]["TRIVANE_SAVE_BEST"], dir + "/a-best-1.csv");
}

TEST(Experiment, WithoutOptionsThePlugInsKeepTheirOwnClockAndFiles) {
  const std::string dir = FreshFolder("plain");
  // Taken before the program starts, so that the time in the log's name must lie between this
  // value and the time read after the run, both ends included.
  const std::time_t before = std::time(nullptr);
  ASSERT_EQ(
      RunProgram(kProgram, {"run", "genetic", "--ticks", "2000", "--quiet", "--out", "g"}, dir)
          .ExitCode,
      0);
  const auto genetic = Outputs(dir + "/g");
  // Fatal on purpose: the next line indexes the first name, which needs a non-empty set. The log
  // comes first since its name starts with a digit and sorts before "trace.csv".
  ASSERT_EQ(genetic.size(), 2u) << "the log and the trace";
  const std::string log = Names(genetic)[0];
  ASSERT_TRUE(IsGenerationLogName(log)) << log;
  // stoll stops at the first character that is not a digit, so "946684800.csv" would give
  // 946684800 and the extension needs no cutting.
  const long long named = std::stoll(log);
  EXPECT_GE(named, before) << "named after the wall clock";
  EXPECT_LE(named, std::time(nullptr));
  ASSERT_EQ(
      RunProgram(kProgram, {"run", "survival", "--ticks", "2000", "--quiet", "--out", "s"}, dir)
          .ExitCode,
      0);
  // No generation log here, while the seeded run of the same plug-in in the seed test also leaves
  // 946684800.csv.
  EXPECT_EQ(Names(Outputs(dir + "/s")), std::vector<std::string>{"trace.csv"});
  const nlohmann::json run = Json(dir + "/s/run.json");
  EXPECT_TRUE(run["seed"].is_null());
  EXPECT_EQ(run["clock"], "wall");
  EXPECT_TRUE(run["robots"][0]["variables"].empty());
}

TEST(Experiment, BadParametersAreRefusedBeforeAnythingRuns) {
  const struct {
    std::vector<std::string> Args;
    const char* Message;
  } cases[] = {
      {{"--param", "MutationsRate=1.5"}, "trivane-sim: MutationsRate is invalid!\n"},
      {{"--param", "CrossoverRate=-1"}, "trivane-sim: CrossoverRate is invalid!\n"},
      {{"--param", "Individuals=0"}, "trivane-sim: Number of Individuals is invalid!\n"},
      {{"--param", "MaxRuntime=fast"},
       "trivane-sim: Max Runtime is invalid! (\"fast\" is not a whole number)\n"},
      {{"--param", "MutationsRate=lots"},
       "trivane-sim: MutationsRate is invalid! (\"lots\" is not a number)\n"},
      {{"--param", "Mutations=0.1"},
       "trivane-sim: unknown parameter \"Mutations\"; the known ones are CrossoverRate, "
       "CrossoverMutationsRate, MutationsRate, Individuals, Runs, MaxRuntime, MaxAge, "
       "PingOnGeneration\n"},
      {{"--load-all", "nowhere.csv"},
       "trivane-sim: nowhere.csv: cannot read the individual file (--load-all): No such file or "
       "directory\n"},
  };
  // The cases share one folder, so the check that nothing was made also covers the cases before:
  // an output folder left by one would fail those that follow.
  const std::string dir = FreshFolder("refused");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Message);
    for (const char* command : {"run", "gui"}) {
      std::vector<std::string> args = {command, "genetic", "--out", "o"};
      // The gui command gets no --out, so its output would land in the default folder "runs". The
      // check below therefore looks for both "o" and "runs".
      if (std::string(command) == "gui")
        args = {command, "genetic", "--screenshot", "g.png", "--ticks", "1"};
      args.insert(args.end(), c.Args.begin(), c.Args.end());
      const CProgramResult r = RunProgram(kProgram, args, dir);
      EXPECT_EQ(r.ExitCode, 1);
      // rfind with position 0 can only match at the very start, so this means "begins with" and
      // lets further text follow the message.
      EXPECT_EQ(r.Err.rfind(c.Message, 0), 0u) << r.Err;
      EXPECT_FALSE(fs::exists(dir + "/o") || fs::exists(dir + "/runs")) << "nothing made";
    }
  }
}

TEST(Experiment, OptionsThePlugInWouldIgnoreAreRefusedNamingTheOptionAndThePlugIn) {
  const std::string dir = FreshFolder("would-ignore");
  // The file has to exist and be readable, otherwise the load options would be refused for the
  // missing file, as with nowhere.csv above, and the plug-in's part would not be tested.
  std::ofstream(dir + "/genes.csv") << "0.5,\n";
  const struct {
    std::vector<std::string> Args;
    const char* Message;
  } cases[] = {
      {{"survival", "--save-best", "best.csv"},
       "trivane-sim: --save-best: robot 0's plug-in (GA_VIGIL) saves no individual files, so the "
       "option would change nothing\n"},
      {{"umbra", "--load-all", "genes.csv"},
       "trivane-sim: --load-all: robot 0's plug-in (UMBRAM) loads no individual files, so the "
       "option would change nothing\n"},
      {{"survival", "--load-one", "genes.csv"},
       "trivane-sim: --load-one: robot 0's plug-in (GA_VIGIL) loads no individual files, so the "
       "option would change nothing\n"},
      {{"survival", "--param", "MutationsRate=0.1"},
       "trivane-sim: --param MutationsRate=0.1: robot 0's plug-in (GA_VIGIL) takes no "
       "parameters, so the option would change nothing\n"},
      {{"umbra", "--seed", "1", "--param", "Gain=2"},
       "trivane-sim: --param Gain=2: robot 0's plug-in (UMBRAM) takes no parameters, so the "
       "option would change nothing\n"},
  };
  // The case with --seed 1 is refused for its --param, not for the seed: a seed the plug-in
  // ignores only earns a note, as the last test of this file shows.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Message);
    for (const char* command : {"run", "gui"}) {
      std::vector<std::string> args = {command, "--out", "o"};
      if (std::string(command) == "gui") args = {command, "--screenshot", "g.png", "--ticks", "1"};
      // The case's arguments start with the plug-in's name, which belongs right after the command,
      // giving for example: run survival --save-best best.csv --out o.
      args.insert(args.begin() + 1, c.Args.begin(), c.Args.end());
      const CProgramResult r = RunProgram(kProgram, args, dir);
      EXPECT_EQ(r.ExitCode, 1);
      EXPECT_EQ(r.Err.rfind(c.Message, 0), 0u) << r.Err;
      EXPECT_FALSE(fs::exists(dir + "/o") || fs::exists(dir + "/runs") ||
                   fs::exists(dir + "/best.csv") || fs::exists(dir + "/g.png"))
          << "nothing made";
    }
  }
}

TEST(Experiment, TheSimulatedClockNamesTheLogAndTimesItsGenerations) {
  const std::string dir = FreshFolder("clock");
  const CProgramResult r = RunProgram(
      kProgram, {"run", "genetic", "--clock", "simulated:1000000", "--generations", "1", "--quiet"},
      dir);
  ASSERT_EQ(r.ExitCode, 0) << r.Err;
  // Without --out the program picks a folder of its own under "runs". The test folder started
  // empty and one run was made, so the first entry is that run.
  const fs::path run = fs::directory_iterator(dir + "/runs")->path();
  std::vector<CGenerationRow> rows;
  ASSERT_TRUE(ReadGenerationLog((run / "1000000.csv").string(), rows));
  ASSERT_EQ(rows.size(), 1u);
  // The generation took the whole run: its length in whole simulated seconds.
  const double simulated = Json(run / "summary.json")["simulated_seconds"];
  // Keeps the next comparison from holding trivially with zero on both sides. The log cuts to
  // whole seconds, so a run of 12.34 simulated seconds would be logged as 12.
  EXPECT_GT(simulated, 10.0);
  EXPECT_EQ(rows[0].Seconds, static_cast<int>(std::floor(simulated)));
  EXPECT_TRUE(Json(run / "summary.json")["seed"].is_null());
}

TEST(Experiment, IndividualFilesAreSavedAndLoadedHeadless) {
  const std::string dir = FreshFolder("files");
  const CProgramResult saved = RunProgram(kProgram,
                                          {"run", "genetic", "--seed", "5", "--generations", "2",
                                           "--save-best", "best.csv", "--quiet", "--out", "save"},
                                          dir);
  ASSERT_EQ(saved.ExitCode, 0) << saved.Err;
  std::istringstream genes(ReadFile(dir + "/best.csv"));
  int lines = 0;
  // Counts one gene per line, each ending in a comma as in "0.5,". getline yields no extra line
  // after a final newline, so the count is exact.
  for (std::string line; std::getline(genes, line); ++lines) {
    ASSERT_FALSE(line.empty());
    EXPECT_EQ(line.back(), ',') << line;
  }
  EXPECT_EQ(lines, 41) << "every weight of the network";
  // The option was given as a relative path, but the record holds it joined to the folder the
  // program ran in.
  EXPECT_EQ(Json(dir + "/save/run.json")["save_best"], dir + "/best.csv");

  // The first run of a run with every member loaded drives by the saved genes.
  auto firstRows = [&](const std::vector<std::string>& extra, const std::string& out) {
    std::vector<std::string> args = {"run", "genetic", "--seed", "6", "--ticks",
                                     "20",  "--quiet", "--out",  out};
    args.insert(args.end(), extra.begin(), extra.end());
    EXPECT_EQ(RunProgram(kProgram, args, dir).ExitCode, 0);
    return ReadFile(dir + "/" + out + "/trace.csv");
  };
  const std::string loaded = firstRows({"--load-all", "best.csv"}, "all");
  EXPECT_NE(loaded, firstRows({}, "none"));
  EXPECT_EQ(loaded, firstRows({"--load-all", "best.csv", "--seed", "9"}, "all9"))
      << "whatever the seed";
  // --load-one puts the genes into the last member, so the start of the run must match the one
  // with the same seed and nothing loaded.
  EXPECT_EQ(firstRows({"--load-one", "best.csv"}, "one"), firstRows({}, "none2"))
      << "the last member is not the first to run";

  // Beside a plug-in that loads it, one that loads no individual files is only named.
  std::ofstream(dir + "/mixed.json")
      << R"({"robots": [{"start": [0, 0]}, {"start": [3, 3], "plugin": "umbra"}]})";
  const CProgramResult mixed = RunProgram(kProgram,
                                          {"run", "genetic", "--world", "mixed.json", "--ticks",
                                           "10", "--load-all", "best.csv", "--out", "mixed"},
                                          dir);
  EXPECT_EQ(mixed.ExitCode, 0) << mixed.Err;
  EXPECT_NE(mixed.Err.find("note: robot 1's plug-in (UMBRAM) ignored TRIVANE_LOAD_ALL"),
            std::string::npos)
      << mixed.Err;

  // Two genes where the network needs 41. The file itself can be read, so the refusal comes from
  // the plug-in when it tries to load it, not from the earlier check for unreadable files.
  std::ofstream(dir + "/short.csv") << "0.5,\n0.25,\n";
  const CProgramResult refused =
      RunProgram(kProgram, {"run", "genetic", "--load-one", "short.csv", "--out", "short"}, dir);
  EXPECT_EQ(refused.ExitCode, 1);
  EXPECT_NE(refused.Err.find(dir + "/short.csv: robot 0's plug-in (Brutgarten) did not load the "
                                   "individual file"),
            std::string::npos)
      << refused.Err;
  EXPECT_FALSE(fs::exists(dir + "/short/trace.csv")) << "not a tick run";

  // A best individual that cannot be written makes the whole run count as failed with exit status
  // 1, yet summary.json is still written and says so.
  const CProgramResult unwritten = RunProgram(
      kProgram,
      {"run", "genetic", "--ticks", "10", "--save-best", "no/such/folder/best.csv", "--out", "u"},
      dir);
  EXPECT_EQ(unwritten.ExitCode, 1);
  EXPECT_NE(unwritten.Err.find("no/such/folder/best.csv: robot 0's best individual could not be "
                               "written"),
            std::string::npos)
      << unwritten.Err;
  const nlohmann::json summary = Json(dir + "/u/summary.json");
  EXPECT_EQ(summary["status"], "failed");
  EXPECT_FALSE(summary["finished"]);
  EXPECT_EQ(summary["exit_status"], 1);
}

TEST(Experiment, RunAndSummaryRecordsReadBack) {
  const std::string dir = FreshFolder("records");
  const CProgramResult r =
      RunProgram(kProgram,
                 {"run", "genetic", "--seed", "3", "--ticks", "700", "--param", "MaxAge=4",
                  "--param", "MutationsRate=0.125", "--quiet", "--trace-gzip", "--out", "r"},
                 dir);
  ASSERT_EQ(r.ExitCode, 0) << r.Err;
  // canonical resolves links and needs an existing path, so it has to come after the run. The
  // paths the program prints and records are compared with this form.
  const fs::path out = fs::canonical(dir + "/r");
  EXPECT_TRUE(fs::exists(out / "trace.csv.gz"));
  EXPECT_FALSE(fs::exists(out / "trace.csv"));
  EXPECT_NE(r.Out.find("trace:        " + (out / "trace.csv.gz").string()), std::string::npos);
  EXPECT_NE(r.Out.find("seed:         3 (robot i: 3 + i), clock simulated:946684800"),
            std::string::npos)
      << r.Out;

  const nlohmann::json run = Json(out / "run.json");
  // The recorded command line starts with the plain program name, not with the full path in
  // kProgram that started it.
  EXPECT_EQ(run["command_line"], (std::vector<std::string>{
                                     "trivane-sim", "run", "genetic", "--seed", "3", "--ticks",
                                     "700", "--param", "MaxAge=4", "--param", "MutationsRate=0.125",
                                     "--quiet", "--trace-gzip", "--out", "r"}));
  EXPECT_EQ(run["program"], "trivane-sim");
  EXPECT_FALSE(run["version"].get<std::string>().empty());
  EXPECT_FALSE(run["source_revision"].get<std::string>().empty());
  EXPECT_EQ(run["seed"], 3);
  EXPECT_EQ(run["clock"], "simulated:946684800");
  // Parameters are recorded as JSON numbers here, but as text joined by semicolons in the variable
  // TRIVANE_PARAMS. 0.125 is exact in binary, so comparing for equality is sound.
  EXPECT_EQ(run["params"], (nlohmann::json{{"MaxAge", 4}, {"MutationsRate", 0.125}}));
  EXPECT_EQ(run["world_file"], "default (built-in)");
  EXPECT_EQ(run["world"]["arena"]["size"], (nlohmann::json{20.0, 20.0}));
  const nlohmann::json& robot = run["robots"][0];
  EXPECT_EQ(robot["name"], "Brutgarten");
  EXPECT_EQ(robot["version"], "1.0");
  EXPECT_NE(robot["plugin_path"].get<std::string>().find("DLL_Pelomar_Khepera2.so"),
            std::string::npos);
  EXPECT_EQ(robot["variables"]["TRIVANE_SEED"], "3");
  EXPECT_EQ(robot["variables"]["TRIVANE_PARAMS"], "MaxAge=4;MutationsRate=0.125");
  EXPECT_EQ(robot["ignored"], nlohmann::json::array({"TRIVANE_GENERATION_LOG"}));
  EXPECT_EQ(run["ticks"], 700);
  EXPECT_EQ(run["tick_ms"], 10);
  EXPECT_EQ(run["limit"], (nlohmann::json{{"kind", "ticks"}, {"value", 700.0}}));
  EXPECT_EQ(run["trace"],
            (nlohmann::json{{"file", "trace.csv.gz"}, {"every", 1}, {"event_ticks", true}}));
  EXPECT_EQ(run["status"], "finished");
  EXPECT_EQ(run["exit_status"], 0);
  // Twenty characters is the length of a UTC time such as 2000-01-31T12:00:00Z. The value itself
  // changes from run to run, so only its form can be checked.
  EXPECT_EQ(run["start_time"].get<std::string>().size(), 20u);
  EXPECT_EQ(run["end_time"].get<std::string>().back(), 'Z');

  const nlohmann::json summary = Json(out / "summary.json");
  EXPECT_EQ(summary["status"], "finished");
  EXPECT_TRUE(summary["finished"]);
  EXPECT_EQ(summary["exit_status"], 0);
  EXPECT_EQ(summary["plugin"],
            "Brutgarten 1.0 by Kolbrixen: Roboter, mit Genetischem Lernalgorithmus.");
  EXPECT_EQ(summary["robots"], 1);
  EXPECT_EQ(summary["ticks"], 700);
  // 700 ticks of 10 ms each make 7.0 seconds.
  EXPECT_EQ(summary["simulated_seconds"], 7.0);
  EXPECT_EQ(summary["seed"], 3);
  EXPECT_EQ(summary["output"], out.string());
  // With a single robot the run's total distance has to equal that robot's own.
  EXPECT_EQ(summary["distance"], summary["robot"][0]["distance"]);
  // Formats the recorded distance to three decimals as the printed summary does, so the file and
  // the screen are checked against each other.
  char distance[64];
  std::snprintf(distance, sizeof distance, "distance %.3f,", summary["distance"].get<double>());
  EXPECT_NE(r.Out.find(distance), std::string::npos) << r.Out;
  EXPECT_EQ(summary["generations"], 0) << "a log, no generation completed yet";
  EXPECT_TRUE(summary["best_fitness"].is_null());
  for (const char* key : {"wall_seconds", "ticks_per_second", "bumps", "returns", "refused"})
    EXPECT_TRUE(summary[key].is_number()) << key;
}

TEST(Experiment, APlugInThatIgnoresAVariableIsNamed) {
  const std::string dir = FreshFolder("ignored");
  const CProgramResult r = RunProgram(
      kProgram, {"run", "umbra", "--seed", "2", "--ticks", "10", "--quiet", "--out", "u"}, dir);
  // An ignored variable does not fail the run, and the note appears even with --quiet.
  ASSERT_EQ(r.ExitCode, 0) << r.Err;
  // (The sanitizer build's leak report may follow.)
  EXPECT_EQ(r.Err.rfind("trivane-sim: note: robot 0's plug-in (UMBRAM) ignored TRIVANE_SEED, "
                        "TRIVANE_CLOCK\n",
                        0),
            0u)
      << r.Err;
  // The record lists one variable more than the note: TRIVANE_GENERATION_LOG, which was not asked
  // for on the command line, appears only in run.json.
  const nlohmann::json robot = Json(dir + "/u/run.json")["robots"][0];
  EXPECT_EQ(robot["ignored"],
            nlohmann::json::array({"TRIVANE_SEED", "TRIVANE_CLOCK", "TRIVANE_GENERATION_LOG"}));
}

}  // namespace
