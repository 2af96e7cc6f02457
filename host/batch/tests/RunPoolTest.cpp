// The pool of child processes with real shell commands: no more than the
// given number at once, how each ended, the tail of its standard error, and
// a stop that reaches the running ones and starts no more.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "BatchTestSupport.h"
#include "RunPool.h"

namespace fs = std::filesystem;

namespace {

// The id doubles as the task's position in the list, since the Ended hooks below use it as an
// index. It also names the output files, so tasks never write over each other's.
CPoolTask Shell(std::size_t id, const std::string& dir, const std::string& script) {
  CPoolTask t;
  t.Id = id;
  t.Spec.Argv = {"/bin/sh", "-c", script};
  t.Spec.OutPath = dir + "/" + std::to_string(id) + ".out";
  t.Spec.ErrPath = dir + "/" + std::to_string(id) + ".err";
  return t;
}

// Five short jobs measure how many run together. The other three end in special ways: with an exit
// code, by a signal, and by not starting at all.
TEST(RunPool, RunsAtMostJobsAtOnceAndReportsHowEachEnded) {
  const std::string dir = batchtest::FreshFolder("pool-jobs");
  const std::string log = dir + "/log";
  std::vector<CPoolTask> tasks;
  for (std::size_t i = 0; i < 5; ++i)
    tasks.push_back(Shell(i, dir, "echo + >> " + log + "; sleep 0.1; echo - >> " + log));
  tasks.push_back(Shell(5, dir, "echo one >&2; echo 'two: it broke' >&2; exit 3"));
  tasks.push_back(Shell(6, dir, "kill -9 $$"));
  tasks.push_back(Shell(7, dir, ""));
  // A program that cannot be started still ends through the hook, with status 127 as a shell would
  // give, and the reason is written to its error file.
  tasks[7].Spec.Argv = {"/nonexistent/program"};
  std::vector<CPoolEnd> ends(tasks.size());
  std::vector<bool> ended(tasks.size(), false);
  CPoolHooks hooks;
  hooks.Ended = [&](const CPoolEnd& e) {
    ends[e.Id] = e;
    ended[e.Id] = true;
  };
  // The result is the number of tasks never started, and a null stop request means that nothing
  // can cut the pool short.
  EXPECT_EQ(RunPool(tasks, 2, hooks, nullptr), 0u);
  for (std::size_t i = 0; i < tasks.size(); ++i) EXPECT_TRUE(ended[i]) << i;

  std::ifstream in(log);
  // Each job appends + after it starts and - before it ends, so the running sum can fall short of
  // the true number but never exceed it. Five jobs give ten lines.
  int running = 0, most = 0, lines = 0;
  for (std::string line; std::getline(in, line); ++lines) {
    running += line == "+" ? 1 : -1;
    most = std::max(most, running);
  }
  EXPECT_EQ(lines, 10);
  EXPECT_LE(most, 2);
  EXPECT_EQ(ends[0].End.Status(), 0);
  EXPECT_GT(ends[0].WallSeconds, 0.05);
  EXPECT_EQ(ends[5].End.ExitCode, 3);
  EXPECT_EQ(FileTail(tasks[5].Spec.ErrPath), "one\ntwo: it broke");
  EXPECT_EQ(FileTail(tasks[5].Spec.ErrPath, 1), "two: it broke");
  EXPECT_EQ(ends[6].End.Signal, SIGKILL);
  EXPECT_EQ(ends[6].End.Status(), 128 + SIGKILL);
  EXPECT_EQ(ends[7].End.Status(), 127);
  EXPECT_EQ(FileTail(tasks[7].Spec.ErrPath), "cannot start /nonexistent/program");
}

// The test below needs Count to be zero at its start, as its hook raises the first stop only from
// there.
CStopRequest Stop;

// Each shell sets its trap before it touches its .up file, so a signal sent once the file exists
// is caught and does not kill the shell.
TEST(RunPool, AStopIsPassedToTheRunningOncePerSignalAndStartsNoMore) {
  const std::string dir = batchtest::FreshFolder("pool-stop");
  std::vector<CPoolTask> tasks;
  // Each counts the signals it gets and ends, as a run does, at the second.
  for (std::size_t i = 0; i < 4; ++i)
    tasks.push_back(Shell(i, dir,
                          "n=0; trap 'n=$((n+1)); echo got $n >&2; [ $n -ge 2 ] && exit 130' INT; "
                          "touch " +
                              dir + "/" + std::to_string(i) + ".up; while :; do sleep 0.05; done"));
  std::vector<int> status(tasks.size(), -1);
  CPoolHooks hooks;
  hooks.Ended = [&](const CPoolEnd& e) { status[e.Id] = e.End.Status(); };
  auto saw = [&](std::size_t i, const char* text) {
    return batchtest::ReadText(tasks[i].Spec.ErrPath).find(text) != std::string::npos;
  };
  // The second stop waits until both shells have written "got 1". Two interrupts sent close
  // together could merge into one, as pending signals of the same kind do not queue, and the
  // shells would then never reach their second.
  hooks.Idle = [&] {
    const bool up = fs::exists(dir + "/0.up") && fs::exists(dir + "/1.up");
    if ((Stop.Count == 0 && up) || (Stop.Count == 1 && saw(0, "got 1") && saw(1, "got 1"))) {
      Stop.Signal = SIGINT;
      Stop.Count = Stop.Count + 1;
    }
  };
  // Tasks 2 and 3 were still waiting and are counted as not started. No Ended call comes for them,
  // so their status keeps the initial -1.
  EXPECT_EQ(RunPool(tasks, 2, hooks, &Stop), 2u);
  EXPECT_EQ(status[0], 130);
  EXPECT_EQ(status[1], 130);
  EXPECT_EQ(status[2], -1);
  // Exactly two lines show that each request was passed on once, not again on every turn of the
  // pool's loop.
  EXPECT_EQ(FileTail(tasks[0].Spec.ErrPath), "got 1\ngot 2");
  EXPECT_FALSE(fs::exists(dir + "/2.up"));
}

struct CTailCase {
  const char* Name;
  const char* Text;
  std::size_t Lines;
  const char* Tail;
};

class Tail : public testing::TestWithParam<CTailCase> {};

TEST_P(Tail, KeepsTheLastLines) {
  const std::string path = batchtest::FreshFolder("tail") + "/f";
  std::ofstream(path) << GetParam().Text;
  EXPECT_EQ(FileTail(path, GetParam().Lines), GetParam().Tail);
}

// A final newline ends a line and does not begin another. Blank lines at the end are dropped
// before counting, so asking for one line of "TrailingBlankLines" gives b.
const CTailCase kTails[] = {
    {"Empty", "", 3, ""},
    {"FewerThanAsked", "a\nb\n", 3, "a\nb"},
    {"Exactly", "a\nb\nc\n", 3, "a\nb\nc"},
    {"MoreThanAsked", "a\nb\nc\nd", 2, "c\nd"},
    {"BlankFirstLine", "\nb\nc\n", 2, "b\nc"},
    {"TrailingBlankLines", "a\nb\n\n\n", 1, "b"},
};

INSTANTIATE_TEST_SUITE_P(Cases, Tail, testing::ValuesIn(kTails),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(Tail, OfALargeFileReadsOnlyItsEnd) {
  const std::string path = batchtest::FreshFolder("tail-large") + "/f";
  {
    // The inner block closes the stream, which writes out its buffer before the file is read.
    std::ofstream out(path);
    for (int i = 0; i < 100000; ++i) out << "line " << i << "\n";
  }
  EXPECT_EQ(FileTail(path, 2), "line 99998\nline 99999");
  // A missing file gives the same empty text as an empty one.
  EXPECT_EQ(FileTail("/nonexistent/file"), "");
}

// The return value tells only whether the program started. Exit status 4 is still a true result,
// while a missing program gives false and a message.
TEST(RunToEnd, ReturnsBothOutputsAndTheStatus) {
  std::string out, err, error;
  CChildEnd end;
  ASSERT_TRUE(RunToEnd({"/bin/sh", "-c", "echo out; echo err >&2; exit 4"}, out, err, end, error));
  EXPECT_EQ(out, "out\n");
  EXPECT_EQ(err, "err\n");
  EXPECT_EQ(end.Status(), 4);
  EXPECT_FALSE(RunToEnd({"/nonexistent/sbatch"}, out, err, end, error));
  EXPECT_EQ(error, "cannot start /nonexistent/sbatch (is it installed and on PATH?)");
}

}  // namespace
