// The batch command end to end on this machine, with trivane-sim and real
// plug-ins: the 2 x 2 batch and its results, resuming, a killed run redone,
// a crashing run recorded while the others finish, Ctrl-C, and usage errors.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <sstream>
#include <thread>

#include "BatchTestSupport.h"

namespace fs = std::filesystem;
using namespace batchtest;

namespace {

// Compares the first six bytes of the PNG signature; rfind from position 0 is a "starts with"
// test.
bool IsPng(const std::string& path) { return ReadText(path).rfind("\x89PNG\r\n", 0) == 0; }

// The steps share one output folder and build on each other: a full batch, the same command again,
// a single task, a collection, and last a damaged run. Their order matters, since each count of
// finished runs comes from what the step before left.
TEST(Batch, TwoByTwoResultsResumeAndAKilledRunRedone) {
  const std::string dir = FreshFolder("batch-two-by-two");
  const std::string experiment = dir + "/two-by-two.json", out = dir + "/out";
  WriteText(experiment, kTwoByTwo);
  const CResult first = Sim({"batch", experiment, "--out", out, "--jobs", "4"});
  ASSERT_EQ(first.Status, 0) << first.Out << first.Err;
  EXPECT_NE(first.Err.find("4 runs, 0 already finished, 4 to run, 4 at a time"), std::string::npos)
      << first.Err;
  const auto csv = CsvWithoutTimes(out + "/batch.csv");
  // One header row and four runs, so row r of the table is run r - 1.
  ASSERT_EQ(csv.size(), 5u);
  // The rate is the outer loop and the seed the inner one: row 3 is the rate 0.05 with seed 1.
  const char* folders[] = {"MutationsRate=0.01_seed=1", "MutationsRate=0.01_seed=2",
                           "MutationsRate=0.05_seed=1", "MutationsRate=0.05_seed=2"};
  for (std::size_t r = 1; r <= 4; ++r) {
    SCOPED_TRACE(folders[r - 1]);
    EXPECT_EQ(Column(csv, r, "folder"), folders[r - 1]);
    EXPECT_EQ(Column(csv, r, "status"), "finished");
    EXPECT_EQ(Column(csv, r, "generations"), "2");
    EXPECT_FALSE(Column(csv, r, "best_fitness").empty());
    EXPECT_EQ(Column(csv, r, "error"), "");
    EXPECT_TRUE(fs::exists(out + "/runs/" + folders[r - 1] + "/trace.csv"));
  }
  EXPECT_EQ(Column(csv, 2, "seed"), "2");
  EXPECT_EQ(Column(csv, 3, "MutationsRate"), "0.05");
  // Two seeds of one rate differ; the runs are not copies of each other.
  EXPECT_NE(ReadText(out + "/runs/" + folders[0] + "/trace.csv"),
            ReadText(out + "/runs/" + folders[1] + "/trace.csv"));
  for (const char* picture : {"fitness-MutationsRate=0.01.png", "fitness-MutationsRate=0.05.png",
                              "final-best.png", "compare.png"})
    EXPECT_TRUE(IsPng(out + "/" + picture)) << picture;
  EXPECT_NE(first.Out.find("final-best.png, compare.png\n"), std::string::npos) << first.Out;

  // The same command again redoes nothing.
  const std::string summary = out + "/runs/" + folders[1] + "/summary.json";
  // An unchanged write time shows that the run was left alone, which equal contents could not
  // show, as a repeated run might write the same.
  const auto written = fs::last_write_time(summary);
  const CResult again = Sim({"batch", experiment, "--out", out});
  EXPECT_EQ(again.Status, 0) << again.Err;
  EXPECT_NE(again.Err.find("4 already finished, 0 to run"), std::string::npos) << again.Err;
  EXPECT_EQ(fs::last_write_time(summary), written);
  // A job array's task for a finished run does nothing either; collecting rebuilds the same table.
  const CResult task = Sim({"batch", experiment, "--out", out, "--task", "1"});
  EXPECT_EQ(task.Status, 0) << task.Err;
  // Tasks count from 0, so task 1 is the second folder, the one with seed 2.
  EXPECT_EQ(task.Out, "run 1 (MutationsRate=0.01_seed=2) has finished already\n");
  EXPECT_EQ(Sim({"batch", experiment, "--out", out, "--collect"}).Status, 0);
  EXPECT_EQ(CsvWithoutTimes(out + "/batch.csv"), csv);

  // A run killed on the way leaves a partial trace and no summary: it is redone, alone.
  fs::remove(summary);
  // With the summary gone and the trace cut to 100 bytes, the folder looks like that of a run
  // stopped midway.
  fs::resize_file(out + "/runs/" + folders[1] + "/trace.csv", 100);
  const CResult redone = Sim({"batch", experiment, "--out", out});
  EXPECT_EQ(redone.Status, 0) << redone.Err;
  EXPECT_NE(redone.Err.find("3 already finished, 1 to run"), std::string::npos) << redone.Err;
  EXPECT_NE(redone.Err.find("finished: MutationsRate=0.01_seed=2"), std::string::npos);
  // The redone run has the same seed and settings, so the table must come out as it was after the
  // first batch.
  EXPECT_EQ(CsvWithoutTimes(out + "/batch.csv"), csv);
}

TEST(Batch, ACrashingRunIsRecordedWhileTheOthersFinish) {
  const std::string dir = FreshFolder("batch-crash");
  const std::string experiment = dir + "/crash.json", out = dir + "/out";
  // The plug-in is given by absolute path, so it is found wherever the batch is started from.
  WriteText(experiment, std::string(R"({ "plugin": ")") + TRIVANE_PLUGIN_DIR +
                            R"(/BatchTest_crash.so", "ticks": 50, "seeds": [1, 2, 3] })");
  const CResult r = Sim({"batch", experiment, "--out", out, "--jobs", "2"});
  // One failed run is enough for the batch to end with status 1, although the other two finish.
  EXPECT_EQ(r.Status, 1) << r.Out << r.Err;
  const auto csv = CsvWithoutTimes(out + "/batch.csv");
  ASSERT_EQ(csv.size(), 4u);
  EXPECT_EQ(Column(csv, 1, "status"), "finished");
  EXPECT_EQ(Column(csv, 2, "status"), "failed");
  // A death by signal is written as 128 plus the signal's number, as shells do: SIGABRT is 6,
  // which gives the 134 in the text below.
  EXPECT_EQ(Column(csv, 2, "exit_status"), std::to_string(128 + SIGABRT));
  EXPECT_EQ(Column(csv, 2, "error"), "CrashOnSeed: crashing on purpose at step 10");
  EXPECT_EQ(Column(csv, 3, "status"), "finished");
  EXPECT_EQ(Column(csv, 3, "ticks"), "50");
  EXPECT_NE(r.Out.find("not finished: 1 (also in " + out +
                       "/failures.txt)\n"
                       "run 1 seed=2: failed (exit status 134)\n"),
            std::string::npos)
      << r.Out;
  EXPECT_NE(r.Out.find("    CrashOnSeed: crashing on purpose at step 10\n"), std::string::npos);
  EXPECT_NE(ReadText(out + "/failures.txt").find("CrashOnSeed: crashing on purpose"),
            std::string::npos);
}

// The batch's child process that runs in `runFolder`, or 0.
pid_t RunProcess(pid_t batch, const std::string& runFolder) {
  // Linux lists the children of one thread here, separated by spaces. The thread with the
  // process's own number is the main one, so only children started by it are found.
  std::stringstream children(
      ReadText("/proc/" + std::to_string(batch) + "/task/" + std::to_string(batch) + "/children"));
  for (pid_t child; children >> child;) {
    std::string command = ReadText("/proc/" + std::to_string(child) + "/cmdline");
    // Arguments in cmdline end with a zero byte, the last one too. As spaces they let the search
    // below match whole arguments, so that "seed=1" does not find "seed=10".
    for (char& c : command)
      if (c == '\0') c = ' ';
    if (command.find(" " + runFolder + " ") != std::string::npos) return child;
  }
  return 0;
}

// `trivane-sim batch EXPERIMENT --out OUT --jobs 2` in the background, its
// output in dir/stdout and dir/stderr.
pid_t StartBatch(const std::string& dir, const std::string& experiment, const std::string& out,
                 std::string& error) {
  // Returns at once, without waiting; the caller has to end the batch, as Interrupt does.
  CChildSpec child;
  child.Argv = {std::string(TRIVANE_BIN_DIR) + "/trivane-sim",
                "batch",
                experiment,
                "--out",
                out,
                "--jobs",
                "2"};
  child.OutPath = dir + "/stdout";
  child.ErrPath = dir + "/stderr";
  return StartChild(child, error);
}

// Ctrl-C to the batch, and its end (30 s at most, then it is killed).
CChildEnd Interrupt(pid_t pid) {
  ::kill(pid, SIGINT);
  CChildEnd end;
  // 1200 looks of 25 ms each make the 30 seconds.
  for (int i = 0; i < 1200 && !ChildEnded(pid, end); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  // Neither an exit code nor a signal means that the batch has not ended. The returned value then
  // still says so, and the caller's check of the status fails.
  if (end.ExitCode < 0 && end.Signal == 0) ::kill(pid, SIGKILL);
  return end;
}

// The rows of a generation log in a run folder (0 when there is none yet).
std::size_t LoggedGenerations(const std::string& runDir) {
  std::error_code ec;
  if (!fs::is_directory(runDir, ec)) return 0;
  for (const auto& e : fs::directory_iterator(runDir, ec)) {
    const std::string name = e.path().filename().string();
    // The name must be digits and then ".csv": in "17.csv" the first character that is no digit is
    // at 2, which is 6 - 4. In "trace.csv" it is at 0, so the trace is not taken for a generation
    // log.
    if (name.size() < 5 || name.compare(name.size() - 4, 4, ".csv") != 0 ||
        name.find_first_not_of("0123456789") != name.size() - 4)
      continue;
    const std::string text = ReadText(e.path().string());
    // The header line is not a generation: three line ends are two rows.
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) - 1;
  }
  return 0;
}

// While a batch works, --collect calls its runs "running"; after Ctrl-C they
// are "interrupted", and their generations so far are drawn.
TEST(Batch, RunningAndInterruptedRunsAreCalledSoAndTheirGenerationsDrawn) {
  const std::string dir = FreshFolder("batch-running");
  const std::string experiment = dir + "/long.json", out = dir + "/out";
  // A million generations keep both runs going until they are interrupted, and the large trace
  // step keeps their traces small.
  WriteText(experiment, R"({ "plugin": "genetic", "generations": 1000000, "seeds": [1, 2],
    "trace_every": 1000000 })");
  std::string error;
  const pid_t pid = StartBatch(dir, experiment, out, error);
  // A failed start must end the test here: kill with -1 would signal every process this user may
  // signal.
  ASSERT_GT(pid, 0) << error;
  for (int i = 0; i < 1200; ++i) {
    // Both runs need two logged generations before the interrupt, so that there is something to
    // draw and to count later.
    if (LoggedGenerations(out + "/runs/seed=1") >= 2 &&
        LoggedGenerations(out + "/runs/seed=2") >= 2)
      break;
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  ASSERT_GE(LoggedGenerations(out + "/runs/seed=2"), 2u);
  // A second process collects while the first batch is still working on the same folder, so the
  // runs must be recognised as running from outside.
  const CResult collected = Sim({"batch", experiment, "--out", out, "--collect"});
  EXPECT_EQ(collected.Status, 1) << "the runs have not finished";
  auto csv = CsvWithoutTimes(out + "/batch.csv");
  ASSERT_EQ(csv.size(), 3u);
  EXPECT_EQ(Column(csv, 1, "status"), "running");
  EXPECT_EQ(Column(csv, 2, "status"), "running");
  EXPECT_NE(collected.Out.find("run 0 seed=1: running\n"), std::string::npos) << collected.Out;

  const CChildEnd end = Interrupt(pid);
  // 128 plus SIGINT, which is 2.
  EXPECT_EQ(end.Status(), 130);
  // Read again, since the table from the collection above still called the runs running.
  csv = CsvWithoutTimes(out + "/batch.csv");
  ASSERT_EQ(csv.size(), 3u);
  EXPECT_EQ(Column(csv, 1, "status"), "interrupted");
  EXPECT_EQ(Column(csv, 2, "status"), "interrupted");
  EXPECT_GE(std::stod(Column(csv, 1, "generations")), 2.0);
  const std::string summary = ReadText(dir + "/stdout");
  // No parameter is swept, so the picture's name carries no condition, unlike those of the 2 x 2
  // batch.
  EXPECT_NE(summary.find("pictures:     fitness.png\n"), std::string::npos) << summary;
  EXPECT_TRUE(fs::is_regular_file(out + "/fitness.png"));
}

TEST(Batch, AKilledRunAndCtrlCThenTheSameBatchRedoesThem) {
  const std::string dir = FreshFolder("batch-interrupt");
  const std::string experiment = dir + "/long.json", out = dir + "/out";
  // A billion ticks outlast the test. With two jobs and four seeds, two runs have to wait for a
  // free place, which the steps below rely on.
  WriteText(experiment, R"({ "plugin": "umbra", "ticks": 1000000000, "seeds": [1, 2, 3, 4],
    "trace_every": 1000000 })");
  std::string error;
  const pid_t pid = StartBatch(dir, experiment, out, error);
  ASSERT_GT(pid, 0) << error;
  // Both traces must exist before the kill, so that each run is known to have begun.
  WaitFor({out + "/runs/seed=1/trace.csv", out + "/runs/seed=2/trace.csv"});
  // Run 0 is killed outright; the batch starts run 2 in its place.
  const pid_t run = RunProcess(pid, out + "/runs/seed=1");
  // RunProcess gives 0 when it finds no child, and kill with 0 would signal this test's own
  // process group, so the test must stop first.
  ASSERT_GT(run, 0);
  ::kill(run, SIGKILL);
  // The third run can start only in the place the killed one left. Waiting for its trace fixes the
  // state at the interrupt: one run failed, two running and the last not started.
  WaitFor({out + "/runs/seed=3/trace.csv"});
  const CChildEnd end = Interrupt(pid);
  EXPECT_EQ(end.Status(), 130);
  const std::string err = ReadText(dir + "/stderr");
  // The command as it was typed, with the program as it was invoked.
  EXPECT_NE(err.find("the same command resumes it:\n  " + std::string(TRIVANE_BIN_DIR) +
                     "/trivane-sim batch " + experiment + " --out " + out + " --jobs 2\n"),
            std::string::npos)
      << err;
  auto csv = CsvWithoutTimes(out + "/batch.csv");
  ASSERT_EQ(csv.size(), 5u);
  EXPECT_EQ(Column(csv, 1, "status"), "failed");
  // SIGKILL is 9, so the status is 137, which sets this run apart from the interrupted ones with
  // 130.
  EXPECT_EQ(Column(csv, 1, "exit_status"), std::to_string(128 + SIGKILL));
  EXPECT_EQ(Column(csv, 2, "status"), "interrupted");
  EXPECT_EQ(Column(csv, 2, "exit_status"), "130");
  EXPECT_EQ(Column(csv, 3, "status"), "interrupted");
  EXPECT_EQ(Column(csv, 4, "status"), "not run");
  EXPECT_NE(ReadText(out + "/runs/seed=2/summary.json").find("\"interrupted\""), std::string::npos);
  // The progress counts the two runs Ctrl-C stopped as interrupted, the killed one as failed.
  EXPECT_NE(err.find("batch: 3/4 runs done, 0 running, 1 failed, 2 interrupted, "),
            std::string::npos)
      << err;
  // A run that never started leaves no folder, so its "not run" in the table comes from the
  // experiment alone.
  EXPECT_FALSE(fs::exists(out + "/runs/seed=4"));

  // The same batch with shorter runs (the folders are named by seed alone) redoes all four.
  WriteText(experiment, R"({ "plugin": "umbra", "ticks": 2000, "seeds": [1, 2, 3, 4] })");
  // None of the four runs had finished, so the changed length is no reason to refuse and
  // --redo-changed is not needed.
  const CResult resumed = Sim({"batch", experiment, "--out", out, "--jobs", "2"});
  EXPECT_EQ(resumed.Status, 0) << resumed.Out << resumed.Err;
  EXPECT_NE(resumed.Err.find("4 runs, 0 already finished, 4 to run"), std::string::npos);
  csv = CsvWithoutTimes(out + "/batch.csv");
  for (std::size_t r = 1; r <= 4; ++r) {
    EXPECT_EQ(Column(csv, r, "status"), "finished") << r;
    EXPECT_EQ(Column(csv, r, "ticks"), "2000") << r;
  }
  // The list of failures left by the interrupted batch must go once every run has finished.
  EXPECT_FALSE(fs::exists(out + "/failures.txt"));
}

// Collecting run folders whose summary.json holds an exit status no process
// has (beyond an int, or not whole): the status is left out, as a field that
// is not a number is, and the run is still a failure with its message.
TEST(Batch, CollectingLeavesOutExitStatusesNoProcessHas) {
  const std::string dir = FreshFolder("batch-exit-status");
  const std::string experiment = dir + "/e.json", out = dir + "/out";
  WriteText(experiment, R"({ "plugin": "umbra", "ticks": 100, "seeds": [1, 2, 3, 4, 5, 6] })");
  // 2147483648 is one more than the largest 32-bit int, while -2147483648 is the smallest and
  // still fits. Only the last two values may therefore reach the table.
  const struct {
    const char* ExitStatus;
    const char* Column;
  } cases[] = {{"1e300", ""}, {"-1e300", ""}, {"2147483648", ""},
               {"2.5", ""},   {"3", "3"},     {"-2147483648", "-2147483648"}};
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    // No run is started: the folders and summaries are made by hand under the names the seeds
    // give, and --collect reads them.
    fs::create_directories(out + "/runs/seed=" + std::to_string(i + 1));
    WriteText(out + "/runs/seed=" + std::to_string(i + 1) + "/summary.json",
              std::string(R"({"status": "failed", "finished": false, "exit_status": )") +
                  cases[i].ExitStatus + "}");
  }
  const CResult r = Sim({"batch", experiment, "--out", out, "--collect"});
  EXPECT_EQ(r.Status, 1) << r.Out << r.Err;
  const auto csv = CsvWithoutTimes(out + "/batch.csv");
  ASSERT_EQ(csv.size(), std::size(cases) + 1);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].ExitStatus);
    EXPECT_EQ(Column(csv, i + 1, "status"), "failed");
    EXPECT_EQ(Column(csv, i + 1, "exit_status"), cases[i].Column);
    // The folders hold no error output, so the table has this fixed text in place of a message.
    EXPECT_EQ(Column(csv, i + 1, "error"), "no message on standard error");
  }
  const std::string failures = ReadText(out + "/failures.txt");
  EXPECT_NE(failures.find("run 0 seed=1: failed\n"), std::string::npos) << failures;
  EXPECT_NE(failures.find("run 4 seed=5: failed (exit status 3)\n"), std::string::npos);
  // Only the runs with a usable status, 3 and the smallest int, have "(exit status" in their line.
  // A third bracket would mean that one of the other four got a status after all.
  EXPECT_EQ(std::count(failures.begin(), failures.end(), '('), 2) << failures;
}

// One refused command line. "DIR" in the arguments and in the message stands for the test's
// folder, which is not known when the table is made. The message is the whole first line of
// standard error.
struct CUsageCase {
  const char* Name;
  std::vector<std::string> Args;
  int Status;
  const char* Err;
};

class BatchUsage : public testing::TestWithParam<CUsageCase> {};

TEST_P(BatchUsage, IsRefusedWithAClearMessage) {
  const std::string dir = FreshFolder("batch-usage");
  WriteText(dir + "/e.json", kTwoByTwo);
  WriteText(dir + "/bad.json", R"({"plugin": "genetic", "generations": -1})");
  // The survival plug-in takes no parameters: a sweep of one would compare equal runs.
  WriteText(dir + "/survival.json", R"({"plugin": "survival", "ticks": 100, "seeds": [1, 2],
    "params": {"MutationsRate": [0.01, 0.05]}})");
  WriteText(dir + "/value.json", R"({"plugin": "genetic", "ticks": 100,
    "params": {"MutationsRate": [0.01, "x"]}})");
  std::vector<std::string> args = {"batch"};
  for (const std::string& a : GetParam().Args) args.push_back(a == "DIR" ? dir : a);
  // Only the three letters are replaced, so "DIR/e.json" keeps its slash.
  for (std::string& a : args)
    if (a.rfind("DIR/", 0) == 0) a = dir + a.substr(3);
  const CResult r = Sim(args);
  EXPECT_EQ(r.Status, GetParam().Status);
  std::string expected = GetParam().Err;
  // Only the first "DIR" is replaced, so a message may name the folder once.
  if (const std::size_t at = expected.find("DIR"); at != std::string::npos)
    expected.replace(at, 3, dir);
  EXPECT_EQ(r.Err.substr(0, r.Err.find('\n')), expected);
  // A refusal has to come before anything is written, so neither folder may exist.
  EXPECT_FALSE(fs::exists(dir + "/batches"));
  EXPECT_FALSE(fs::exists(dir + "/o"));
}

// Status 2 is for a wrong command line, status 1 for an experiment file whose contents are
// refused. The range "0 to 3" comes from the four runs of the 2 x 2 experiment.
const CUsageCase kUsage[] = {
    {"NoExperiment", {}, 2, "trivane-sim batch: which experiment file?"},
    {"ZeroJobs",
     {"DIR/e.json", "--jobs", "0"},
     2,
     "trivane-sim batch: --jobs needs a whole number from 1 to 4096, not \"0\""},
    {"SlurmAndTask",
     {"DIR/e.json", "--slurm", "--task", "1"},
     2,
     "trivane-sim batch: give only one of --slurm, --collect and --task"},
    {"PartitionAlone",
     {"DIR/e.json", "--partition", "p"},
     2,
     "trivane-sim batch: --partition, --time and --no-wait go with --slurm"},
    {"UnknownOption", {"DIR/e.json", "--fast"}, 2, "trivane-sim batch: unknown option --fast"},
    {"TaskOutOfRange",
     {"DIR/e.json", "--out", "DIR/o", "--task", "4"},
     2,
     "trivane-sim batch: --task 4: the batch has runs 0 to 3"},
    {"BadFile",
     {"DIR/bad.json"},
     1,
     "trivane-sim: DIR/bad.json: at /generations: expected a whole number from 1 to "
     "1000000000000, found number -1"},
    {"ParametersThePlugInIgnores",
     {"DIR/survival.json"},
     1,
     "trivane-sim: DIR/survival.json: params: MutationsRate=0.01: robot 0's plug-in (GA_VIGIL) "
     "takes no parameters, so the option would change nothing"},
    {"ParametersThePlugInIgnoresOnSlurm",
     {"DIR/survival.json", "--slurm"},
     1,
     "trivane-sim: DIR/survival.json: params: MutationsRate=0.01: robot 0's plug-in (GA_VIGIL) "
     "takes no parameters, so the option would change nothing"},
    {"BadParameterValue",
     {"DIR/value.json"},
     1,
     "trivane-sim: DIR/value.json: at /params/MutationsRate/1: MutationsRate is invalid! (\"x\" "
     "is not a number)"},
};

// The case's name becomes part of the test's name, where GoogleTest takes only letters, digits and
// underscores, and it must be unique.
INSTANTIATE_TEST_SUITE_P(Cases, BatchUsage, testing::ValuesIn(kUsage),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
