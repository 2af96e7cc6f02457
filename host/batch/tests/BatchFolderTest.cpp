// What a batch does with its folder: a name that would put it outside
// batches/ and an --out folder that holds other files are refused, a
// finished run whose settings the experiment changed is not taken for one of
// this experiment's, and a run another process is running is left to it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <filesystem>

#include "BatchTestSupport.h"

namespace fs = std::filesystem;
using namespace batchtest;

namespace {

// trivane-sim with these arguments, run in the folder `cwd`.
CResult SimIn(const std::string& cwd, const std::vector<std::string>& args) {
  std::string command = "cd '" + cwd + "' && exec '" + TRIVANE_BIN_DIR + "/trivane-sim'";
  for (const std::string& a : args) command += " '" + a + "'";
  CResult r;
  CChildEnd end;
  std::string error;
  EXPECT_TRUE(RunToEnd({"/bin/sh", "-c", command}, r.Out, r.Err, end, error)) << error;
  r.Status = end.Status();
  return r;
}

std::string FirstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

struct CNameCase {
  const char* Label;
  const char* File;
  const char* Text;
  const char* Err;
};

class BatchName : public testing::TestWithParam<CNameCase> {};

// The folder the batch would be is the user's own: its files stay as they are.
TEST_P(BatchName, OutsideBatchesIsRefused) {
  const std::string dir = FreshFolder("batch-name");
  WriteText(dir + "/" + GetParam().File, GetParam().Text);
  WriteText(dir + "/batch.csv", "the user's own table\n");
  WriteText(dir + "/failures.txt", "the user's own notes\n");
  const CResult r = SimIn(dir, {"batch", GetParam().File});
  EXPECT_EQ(r.Status, 1) << r.Out << r.Err;
  EXPECT_EQ(FirstLine(r.Err), GetParam().Err);
  EXPECT_EQ(ReadText(dir + "/batch.csv"), "the user's own table\n");
  EXPECT_EQ(ReadText(dir + "/failures.txt"), "the user's own notes\n");
  EXPECT_FALSE(fs::exists(dir + "/runs"));
  EXPECT_FALSE(fs::exists(dir + "/batches"));
}

const CNameCase kNames[] = {
    {"NameDotDot", "e.json", R"({"plugin": "umbra", "ticks": 10, "name": ".."})",
     "trivane-sim: e.json: at /name: a batch may not be named \"..\": its folder batches/.. "
     "would be outside batches/"},
    {"NameDot", "e.json", R"({"plugin": "umbra", "ticks": 10, "name": "."})",
     "trivane-sim: e.json: at /name: a batch may not be named \".\": its folder batches/. would "
     "be outside batches/"},
    {"FileDotDot", "...json", R"({"plugin": "umbra", "ticks": 10})",
     "trivane-sim: ...json: the file's name makes the batch's name \"..\", whose folder would be "
     "outside batches/; give the experiment a \"name\""},
    {"FileDot", "..json", R"({"plugin": "umbra", "ticks": 10})",
     "trivane-sim: ..json: the file's name makes the batch's name \".\", whose folder would be "
     "outside batches/; give the experiment a \"name\""},
};

INSTANTIATE_TEST_SUITE_P(Cases, BatchName, testing::ValuesIn(kNames),
                         [](const auto& info) { return std::string(info.param.Label); });

TEST(BatchFolder, AnOutFolderHoldingOtherFilesIsRefusedUnlessForced) {
  const std::string dir = FreshFolder("batch-foreign");
  const std::string experiment = dir + "/e.json", out = dir + "/mine";
  WriteText(experiment, R"({"plugin": "umbra", "ticks": 100, "seeds": [1, 2]})");
  fs::create_directories(out + "/data");
  WriteText(out + "/notes.txt", "mine\n");
  const CResult refused = Sim({"batch", experiment, "--out", out});
  EXPECT_EQ(refused.Status, 1) << refused.Out << refused.Err;
  EXPECT_EQ(FirstLine(refused.Err),
            "trivane-sim: " + out +
                ": holds files that are not a batch's (data, notes.txt); choose another --out, or "
                "give --force to use it all the same");
  EXPECT_FALSE(fs::exists(out + "/runs"));
  const CResult forced = Sim({"batch", experiment, "--out", out, "--force"});
  EXPECT_EQ(forced.Status, 0) << forced.Out << forced.Err;
  EXPECT_EQ(ReadText(out + "/notes.txt"), "mine\n");
  // Once accepted, the folder takes a job array's tasks: they are the batch's own.
  const CResult task = Sim({"batch", experiment, "--out", out, "--task", "1"});
  EXPECT_EQ(task.Status, 0) << task.Err;
  EXPECT_EQ(task.Out, "run 1 (seed=2) has finished already\n");
  // A folder of a batch's own files alone is its folder: the same batch again goes on in it.
  const std::string batchOnly = dir + "/batch-only";
  ASSERT_EQ(Sim({"batch", experiment, "--out", batchOnly}).Status, 0);
  const CResult again = Sim({"batch", experiment, "--out", batchOnly});
  EXPECT_EQ(again.Status, 0) << again.Err;
  EXPECT_NE(again.Err.find("2 already finished, 0 to run"), std::string::npos) << again.Err;
}

TEST(BatchFolder, AChangedExperimentIsRefusedNamingWhatChangedUntilToldToRedo) {
  const std::string dir = FreshFolder("batch-changed");
  const std::string experiment = dir + "/e.json", out = dir + "/out", world = dir + "/w.json";
  const CResult defaultWorld = Sim({"world"});
  ASSERT_EQ(defaultWorld.Status, 0);
  WriteText(world, defaultWorld.Out);
  WriteText(experiment,
            R"({"plugin": "genetic", "world": "w.json", "generations": 1, "seeds": [1, 2]})");
  ASSERT_EQ(Sim({"batch", experiment, "--out", out}).Status, 0);
  const std::string summary = out + "/runs/seed=1/summary.json";
  const auto written = fs::last_write_time(summary);

  WriteText(experiment, R"({"plugin": "genetic", "world": "w.json", "generations": 2,
    "tick_ms": 20, "seeds": [1, 2]})");
  const std::string refusal =
      "trivane-sim: 2 finished runs of this folder were made with other settings than " +
      experiment +
      " gives; give --redo-changed to run them again:\n"
      "  run 0 seed=1: generations 1, now 2; tick_ms the default, now 20\n"
      "  run 1 seed=2: generations 1, now 2; tick_ms the default, now 20\n";
  const std::vector<std::vector<std::string>> refusedCommands = {
      {"batch", experiment, "--out", out},
      {"batch", experiment, "--out", out, "--collect"},
  };
  for (const auto& args : refusedCommands) {
    const CResult r = Sim(args);
    EXPECT_EQ(r.Status, 1) << r.Out << r.Err;
    EXPECT_EQ(r.Err, refusal);
  }
  const CResult task = Sim({"batch", experiment, "--out", out, "--task", "0"});
  EXPECT_EQ(task.Status, 1) << task.Out << task.Err;
  EXPECT_NE(task.Err.find("  run 0 seed=1: generations 1, now 2; tick_ms the default, now 20"),
            std::string::npos)
      << task.Err;
  EXPECT_EQ(fs::last_write_time(summary), written);

  const CResult redone = Sim({"batch", experiment, "--out", out, "--redo-changed"});
  EXPECT_EQ(redone.Status, 0) << redone.Out << redone.Err;
  EXPECT_NE(redone.Err.find("2 runs, 0 already finished, 2 to run"), std::string::npos);
  const auto csv = CsvWithoutTimes(out + "/batch.csv");
  ASSERT_EQ(csv.size(), 3u);
  for (std::size_t row = 1; row <= 2; ++row) {
    EXPECT_EQ(Column(csv, row, "generations"), "2") << row;
    EXPECT_EQ(Column(csv, row, "tick_ms"), "20") << row;
  }
  EXPECT_EQ(Sim({"batch", experiment, "--out", out}).Status, 0);

  // The world file's content is a setting too, not only its name.
  std::string text = ReadText(world);
  const std::size_t at = text.find("\"intensity\": 1.0");
  ASSERT_NE(at, std::string::npos) << text;
  text.replace(at, 16, "\"intensity\": 0.5");
  WriteText(world, text);
  const CResult moved = Sim({"batch", experiment, "--out", out});
  EXPECT_EQ(moved.Status, 1) << moved.Err;
  EXPECT_NE(moved.Err.find("  run 1 seed=2: the world w is not the one the run had\n"),
            std::string::npos)
      << moved.Err;
}

// A process of trivane-sim in the background, stopped by SIGINT at the end.
struct CBackground {
  pid_t Pid = -1;
  CBackground(const std::vector<std::string>& args, const std::string& logs) {
    CChildSpec child;
    child.Argv = {std::string(TRIVANE_BIN_DIR) + "/trivane-sim"};
    child.Argv.insert(child.Argv.end(), args.begin(), args.end());
    child.OutPath = logs + ".out";
    child.ErrPath = logs + ".err";
    std::string error;
    Pid = StartChild(child, error);
    EXPECT_GT(Pid, 0) << error;
  }
  ~CBackground() {
    if (Pid <= 0) return;
    ::kill(Pid, SIGINT);
    CChildEnd end;
    for (int i = 0; i < 1200 && !ChildEnded(Pid, end); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    if (end.ExitCode < 0 && end.Signal == 0) {
      ::kill(Pid, SIGKILL);
      while (!ChildEnded(Pid, end)) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
};

ino_t Inode(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// Two real processes on one folder: a task for a run that a local batch is
// running, and one for a run folder that a run of its own holds, are refused
// naming the holder; the run's files are not touched.
TEST(BatchFolder, ARunAnotherProcessIsRunningIsLeftToIt) {
  const std::string dir = FreshFolder("batch-held");
  const std::string experiment = dir + "/long.json", out = dir + "/out";
  WriteText(experiment, R"({ "plugin": "umbra", "ticks": 30000000, "seeds": [1, 2],
    "trace_every": 1000000 })");
  CBackground batch({"batch", experiment, "--out", out, "--jobs", "2"}, dir + "/batch");
  const std::string trace = out + "/runs/seed=1/trace.csv";
  WaitFor({trace, out + "/runs/seed=2/trace.csv"});
  const ino_t before = Inode(trace);
  ASSERT_NE(before, 0u);
  const CResult task = Sim({"batch", experiment, "--out", out, "--task", "0"});
  EXPECT_EQ(task.Status, 1) << task.Out << task.Err;
  EXPECT_EQ(task.Err, "trivane-sim: run 0 (seed=1): another batch (trivane-sim, process " +
                          std::to_string(batch.Pid) + ") is running it\n");
  EXPECT_EQ(Inode(trace), before);

  // A run started by hand into what is run 1's folder of another batch folder.
  const std::string other = dir + "/other";
  CBackground run({"run", "umbra", "--ticks", "30000000", "--trace-every", "1000000", "--out",
                   other + "/runs/seed=2"},
                  dir + "/run");
  WaitFor({other + "/runs/seed=2/trace.csv"});
  const CResult taken = Sim({"batch", experiment, "--out", other, "--task", "1"});
  EXPECT_EQ(taken.Status, 1) << taken.Out << taken.Err;
  EXPECT_EQ(taken.Err, "trivane-sim: run 1 (seed=2): " + other +
                           "/runs/seed=2: another run (trivane-sim, process " +
                           std::to_string(run.Pid) + ") is writing into this folder\n");
  EXPECT_TRUE(fs::exists(other + "/runs/seed=2/trace.csv"));
}

}  // namespace
