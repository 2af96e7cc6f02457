// The batch's one progress display: its line, and when it is written to a
// log and to a terminal.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "BatchProgress.h"

namespace {

// Pins the text of the batch's progress line and the moments it is written. The line cases call
// the static formatter with their own counts and seconds, and the rate cases parse the stderr text
// of a run. The display tests write to a temporary file under a clock the test supplies, so
// nothing sleeps, then read the file back after Finish and compare it whole.
struct CLineCase {
  const char* Name;
  std::size_t Done, Running, Failed, Total;
  std::uint64_t Ticks;
  double Seconds;
  const char* Line;
};

class ProgressLine : public testing::TestWithParam<CLineCase> {};

TEST_P(ProgressLine, SaysRunsTicksAndTimeLeft) {
  const CLineCase& c = GetParam();
  EXPECT_EQ(CBatchProgress::Line(c.Done, c.Running, c.Failed, c.Total, c.Ticks, c.Seconds), c.Line);
}

// At 0 seconds the rate is 0 and no time left is given; with all runs done the time left is
// dropped as well.
const CLineCase kLines[] = {
    {"Start", 0, 4, 0, 10, 0, 0.0, "0/10 runs done, 4 running, 0 failed, 0 ticks/s"},
    // 2 done and 3 half done in 10 s: 6.5 more runs' worth at 0.35 a second.
    {"Midway", 2, 3, 1, 10, 1000000, 10.0,
     "2/10 runs done, 3 running, 1 failed, 100000 ticks/s, 19 s left"},
    {"Done", 10, 0, 0, 10, 5000000, 100.0, "10/10 runs done, 0 running, 0 failed, 50000 ticks/s"},
};

INSTANTIATE_TEST_SUITE_P(Cases, ProgressLine, testing::ValuesIn(kLines),
                         [](const auto& info) { return std::string(info.param.Name); });

// The last argument replaces the average of 1000 / 10 = 100 ticks/s. Time left still comes from
// the run counts: 1 done plus 2 halves is 2 runs in 10 s, so the other 2 take 10 s.
TEST(ProgressLine, ShowsTheRunningRunsRateWhileTheyGo) {
  EXPECT_EQ(CBatchProgress::Line(1, 2, 0, 4, 1000, 10.0, 2.5e6),
            "1/4 runs done, 2 running, 0 failed, 2500000 ticks/s, 10 s left");
}

struct CRateCase {
  const char* Name;
  const char* Stderr;
  double Rate;
};

class ReportedRate : public testing::TestWithParam<CRateCase> {};

TEST_P(ReportedRate, IsTheLastProgressLines) {
  EXPECT_DOUBLE_EQ(LastReportedRate(GetParam().Stderr), GetParam().Rate);
}

// The suffix scales the number, so 3.4k is 3400. A result of 0 means that no line beginning with
// "progress:" held a readable rate.
const CRateCase kRates[] = {
    {"None", "robot 0: genetic\n", 0.0},
    {"Millions", "progress:  42% 420/1000 ticks, 1.25M ticks/s, 3 s left\n", 1.25e6},
    {"Thousands", "progress:   1% 1/100 generations, 3.4k ticks/s, 2 min 05 s left\n", 3400.0},
    {"Plain", "progress:  50% 5/10 ticks, 850 ticks/s, 1 s left", 850.0},
    {"TheLastOne",
     "progress:  10% 1/10 ticks, 1.0M ticks/s\nprogress:  20% 2/10 ticks, 2.0M ticks/s\nnote\n",
     2.0e6},
    {"NotAtALineStart", "say progress: 1% 1/2 ticks, 5k ticks/s\n", 0.0},
    {"Garbled", "progress: 1% 1/2 ticks, fast ticks/s\n", 0.0},
};

INSTANTIATE_TEST_SUITE_P(Cases, ReportedRate, testing::ValuesIn(kRates),
                         [](const auto& info) { return std::string(info.param.Name); });

// A stream that was just written must be repositioned before it is read, hence the rewind. c is an
// int so that EOF stays distinct from byte 0xFF.
std::string Written(std::FILE* f) {
  std::fflush(f);
  std::rewind(f);
  std::string s;
  for (int c; (c = std::fgetc(f)) != EOF;) s += static_cast<char>(c);
  return s;
}

TEST(BatchProgress, ALogGetsALineEveryFiveSecondsAndOneForEachRun) {
  std::FILE* f = std::tmpfile();
  double now = 0.0;
  CBatchProgress p(f, false, false, 2, [&] { return now; });
  p.Started();
  p.Started();
  now = 4.0;
  p.Update();  // too soon
  now = 5.0;
  p.Update();
  p.Ended(300, false, "finished: a (5.0 s)");
  now = 6.0;
  p.Ended(100, true, "failed: b (6.0 s, exit status 1)");
  p.Finish();
  // Finish writes its line without waiting for the interval, 1 s after the last message. Ticks
  // enter the average when a run ends: 0 at first, then (300 + 100) / 6 = 66.7, shown as 67.
  EXPECT_EQ(Written(f),
            "batch: 0/2 runs done, 2 running, 0 failed, 0 ticks/s\n"
            "finished: a (5.0 s)\n"
            "failed: b (6.0 s, exit status 1)\n"
            "batch: 2/2 runs done, 0 running, 1 failed, 67 ticks/s\n");
  std::fclose(f);
}

TEST(BatchProgress, ATerminalLineIsRedrawnAndRunsEndAboveIt) {
  std::FILE* f = std::tmpfile();
  double now = 0.0;
  CBatchProgress p(f, false, true, 1, [&] { return now; });
  p.Started();
  now = 1.0;
  p.Update();
  // Ended has to clear the drawn line before its message, then draws it again; the closing newline
  // comes from Finish.
  p.Ended(10, false, "finished: a (1.0 s)");
  p.Finish();
  EXPECT_EQ(Written(f),
            "\r0/1 runs done, 1 running, 0 failed, 0 ticks/s\033[K"
            "\r\033[Kfinished: a (1.0 s)\n"
            "\r1/1 runs done, 0 running, 0 failed, 10 ticks/s\033[K"
            "\r1/1 runs done, 0 running, 0 failed, 10 ticks/s\033[K\n");
  std::fclose(f);
}

// Interrupted runs are counted apart from failed ones, and only when there are any.
TEST(BatchProgress, InterruptedRunsAreNotCountedAsFailed) {
  std::FILE* f = std::tmpfile();
  double now = 0.0;
  CBatchProgress p(f, false, false, 3, [&] { return now; });
  for (int i = 0; i < 3; ++i) p.Started();
  now = 10.0;
  // Each ending counts as done and adds its ticks, whatever its kind: 1000 ticks in 10 s give 100.
  p.Ended(500, EBatchRunEnd::Failed, "failed: a");
  p.Ended(300, EBatchRunEnd::Interrupted, "interrupted: b");
  p.Ended(200, EBatchRunEnd::Interrupted, "interrupted: c");
  p.Finish();
  EXPECT_EQ(Written(f),
            "failed: a\n"
            "interrupted: b\n"
            "interrupted: c\n"
            "batch: 3/3 runs done, 0 running, 1 failed, 2 interrupted, 100 ticks/s\n");
  std::fclose(f);
}

TEST(BatchProgress, QuietWritesNothing) {
  std::FILE* f = std::tmpfile();
  CBatchProgress p(f, true, false, 1, [] { return 10.0; });
  p.Started();
  p.Update();
  p.Ended(10, true, "failed: a");
  p.Finish();
  EXPECT_EQ(Written(f), "");
  std::fclose(f);
}

}  // namespace
