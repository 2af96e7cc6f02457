// What a batch reads from its folders: each run's state from summary.json
// and the batch's record, batch.csv, and the statistics behind the plots.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "BatchResults.h"
#include "BatchTestSupport.h"

namespace fs = std::filesystem;

namespace {

// Checks how a batch turns the files of its runs into states, a CSV table and the figures for its
// plots. The statistics cases are pure arithmetic on small samples. The others share a fixture
// that lays out a fresh batch folder of four runs, into which each test puts summaries, records
// and logs by hand, without starting a simulator. ReadOutcome then derives one outcome per run,
// and those outcomes, in the order of the runs, feed WriteBatchCsv and GroupParameterSets.
TEST(Statistics, StudentQuantilesAtKnownDegreesOfFreedom) {
  EXPECT_DOUBLE_EQ(StudentT95(1), 12.706);
  EXPECT_DOUBLE_EQ(StudentT95(4), 2.776);
  EXPECT_DOUBLE_EQ(StudentT95(30), 2.042);
  EXPECT_NEAR(StudentT95(50), 2.009, 0.002);
  EXPECT_NEAR(StudentT95(1000), 1.962, 0.002);
}

// The band is a two-sided 95% interval with n - 1 degrees of freedom: 1 to 5 have squared
// deviations summing to 10, so s squared is 10 / 4 = 2.5. A single value has no spread to
// estimate, so its half-width is 0, and an empty sample is accepted with a count of 0.
TEST(Statistics, MeanAndConfidenceBand) {
  const CMeanBand five = MeanWithBand({1, 2, 3, 4, 5});
  EXPECT_DOUBLE_EQ(five.Mean, 3.0);
  // t(4) * s / sqrt(n) with s = sqrt(2.5).
  EXPECT_NEAR(five.HalfWidth, 2.776 * std::sqrt(2.5) / std::sqrt(5.0), 1e-12);
  EXPECT_EQ(five.Count, 5u);
  const CMeanBand one = MeanWithBand({7});
  EXPECT_EQ(one.Mean, 7.0);
  EXPECT_EQ(one.HalfWidth, 0.0);
  EXPECT_EQ(MeanWithBand({}).Count, 0u);
}

struct CBoxCase {
  const char* Name;
  std::vector<double> Values;
  CBoxStats Box;
};

class Box : public testing::TestWithParam<CBoxCase> {};

TEST_P(Box, QuartilesAndWhiskers) {
  const CBoxStats b = BoxStats(GetParam().Values), e = GetParam().Box;
  EXPECT_DOUBLE_EQ(b.Q1, e.Q1);
  EXPECT_DOUBLE_EQ(b.Median, e.Median);
  EXPECT_DOUBLE_EQ(b.Q3, e.Q3);
  EXPECT_DOUBLE_EQ(b.LowWhisker, e.LowWhisker);
  EXPECT_DOUBLE_EQ(b.HighWhisker, e.HighWhisker);
}

// The expected box is listed as Q1, median, Q3, low whisker, high whisker. Quartiles interpolate
// between sorted values: for 1 and 3, Q1 lies a quarter of the way up, at 1.5. A whisker ends on a
// value of the sample, not on the 1.5 IQR limit itself.
const CBoxCase kBoxes[] = {
    {"One", {4}, {4, 4, 4, 4, 4}},
    {"Two", {3, 1}, {1.5, 2, 2.5, 1, 3}},
    {"Unsorted", {5, 1, 4, 2, 3}, {2, 3, 4, 1, 5}},
    // 100 lies beyond Q3 + 1.5 IQR = 7: the whisker stops at 4.
    {"Outlier", {1, 2, 3, 4, 100}, {2, 3, 4, 1, 4}},
};

INSTANTIATE_TEST_SUITE_P(Cases, Box, testing::ValuesIn(kBoxes),
                         [](const auto& info) { return std::string(info.param.Name); });

// A batch folder with runs in each state a run can be left in.
class Outcomes : public testing::Test {
 protected:
  void SetUp() override {
    Layout.Root = batchtest::FreshFolder("batch-outcomes");
    std::string error;
    ASSERT_TRUE(PrepareBatchFolder(Layout, error)) << error;
    // Two rates times two seeds give four runs, with the seed changing fastest: runs 0 and 1 share
    // 0.01, runs 2 and 3 share "a,b". The comma in that value tests both the quoting in the CSV
    // and the folder name, where it becomes a_b.
    std::string text = R"({ "plugin": "genetic", "generations": 2, "seeds": [1, 2],
      "params": { "MutationsRate": [0.01, "a,b"] } })";
    ASSERT_TRUE(LoadExperimentFromBuffer(text, "e.json", "", Experiment, error)) << error;
    Runs = ExpandRuns(Experiment);
  }

  void Summary(std::size_t run, const std::string& json) {
    fs::create_directories(Layout.RunDir(Runs[run]));
    std::ofstream(Layout.RunDir(Runs[run]) + "/summary.json") << json;
  }

  void Record(std::size_t run, int exitCode, int signal, const std::string& stderrText) {
    // The temporary stream closes at the end of this statement, so the text is in the file before
    // WriteAttempt runs. A failed ASSERT below leaves only this helper; the calling test goes on.
    std::ofstream(Layout.ErrPath(Runs[run])) << stderrText;
    CAttempt a;
    a.End.ExitCode = exitCode;
    a.End.Signal = signal;
    a.WallSeconds = 1.5;
    std::string error;
    ASSERT_TRUE(WriteAttempt(Layout, Runs[run], a, error)) << error;
  }

  CBatchLayout Layout;
  CBatchExperiment Experiment;
  std::vector<CBatchRun> Runs;
};

TEST_F(Outcomes, EachRunsStateFromItsFiles) {
  Summary(0, R"({"status": "finished", "finished": true, "exit_status": 0, "ticks": 4000,
    "generations": 2, "best_fitness": 0.75, "average_fitness": 0.25, "plugin": "G 1.0",
    "wall_seconds": 0.5})");
  Record(0, 0, 0, "");
  // Without a summary the state comes from the record alone. The tail keeps both lines, while the
  // reason leaves out the usage hint.
  Record(1, 1, 0, "trivane-sim: bad thing\nTry 'trivane-sim run --help'.\n");
  Summary(2, R"({"status": "interrupted", "finished": false, "exit_status": 130, "ticks": 10})");
  Record(2, 130, 0, "");
  // Run 3 never ran.
  std::vector<CRunOutcome> o;
  // Outcomes must stay in step with Runs, since both are passed on together as parallel lists.
  for (const CBatchRun& r : Runs) o.push_back(ReadOutcome(Layout, r));
  EXPECT_EQ(o[0].Status, "finished");
  EXPECT_EQ(*o[0].BestFitness, 0.75);
  EXPECT_TRUE(RunFinished(Layout, Runs[0]));
  EXPECT_EQ(o[1].Status, "failed");
  EXPECT_EQ(*o[1].ExitStatus, 1);
  EXPECT_EQ(o[1].StderrTail, "trivane-sim: bad thing\nTry 'trivane-sim run --help'.");
  EXPECT_EQ(FailureReason(o[1].StderrTail), "trivane-sim: bad thing");
  EXPECT_EQ(o[2].Status, "interrupted");
  EXPECT_FALSE(RunFinished(Layout, Runs[2]));
  EXPECT_EQ(o[3].Status, "not run");

  std::string error;
  ASSERT_TRUE(WriteBatchCsv(Layout, Experiment, Runs, o, error)) << error;
  std::ifstream in(Layout.Csv());
  std::stringstream csv;
  csv << in.rdbuf();
  // Values a run did not report stay empty rather than 0. The wall time comes from the summary,
  // 0.5 for run 0; the 1.5 s in the records does not appear here.
  EXPECT_EQ(csv.str(),
            "run,folder,world,MutationsRate,seed,status,exit_status,generations,best_fitness,"
            "average_fitness,ticks,tick_ms,simulated_seconds,wall_seconds,ticks_per_second,"
            "distance,bumps,returns,trials,refused,plugin,error\n"
            "0,MutationsRate=0.01_seed=1,default,0.01,1,finished,0,2,0.75,0.25,4000,,,0.5,,,,,,,"
            "G 1.0,\n"
            "1,MutationsRate=0.01_seed=2,default,0.01,2,failed,1,,,,,,,,,,,,,,,"
            "trivane-sim: bad thing\n"
            "2,MutationsRate=a_b_seed=1,default,\"a,b\",1,interrupted,130,,,,10,,,,,,,,,,,\n"
            "3,MutationsRate=a_b_seed=2,default,\"a,b\",2,not run,,,,,,,,,,,,,,,,\n");
}

TEST_F(Outcomes, AnExitWithoutAFinishedSummaryIsAFailure) {
  Record(0, 0, 0, "");
  // A run killed by a signal has exit code -1 and is reported in the shell's way, 128 + 6 = 134.
  Record(1, -1, 6, "CrashOnSeed: crashing\n");
  const CRunOutcome zero = ReadOutcome(Layout, Runs[0]), crashed = ReadOutcome(Layout, Runs[1]);
  EXPECT_EQ(zero.Status, "failed");
  EXPECT_EQ(zero.StderrTail, "the run ended without a finished summary.json");
  EXPECT_EQ(crashed.Status, "failed");
  EXPECT_EQ(*crashed.ExitStatus, 134);
}

TEST_F(Outcomes, TheRecordedTailLeavesOutProgressLines) {
  std::string err;
  for (int i = 0; i < 30; ++i) err += "progress: " + std::to_string(i) + "% ...\n";
  // Thirty progress lines follow the error, so a tail taken before they are filtered out could
  // lose the message that explains the failure.
  Record(0, 1, 0, "robot 0: x\n" + err + "trivane-sim: cannot write the trace\n" + err);
  const CRunOutcome o = ReadOutcome(Layout, Runs[0]);
  EXPECT_EQ(o.StderrTail, "robot 0: x\ntrivane-sim: cannot write the trace");
}

// A summary or record that is a FIFO, a device, deeper than the reader
// goes or holds a key twice is not read: the run is not taken as finished,
// and reading never blocks.
TEST_F(Outcomes, OnlyRegularFilesOfJsonTheStrictReaderTakesAreRead) {
  const std::string deep = std::string(70000, '[') + std::string(70000, ']');
  // A lenient reader that keeps the last of two equal keys would see the first summary as
  // finished. The second does say finished, but its nesting makes the whole file unreadable.
  const std::string summaries[] = {"{\"finished\": false, \"finished\": true}",
                                   "{\"finished\": true, \"x\": " + deep + "}"};
  for (std::size_t run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    Summary(run, summaries[run]);
    EXPECT_FALSE(RunFinished(Layout, Runs[run]));
    EXPECT_EQ(ReadOutcome(Layout, Runs[run]).Status, "not run");
  }
  fs::create_directories(Layout.RunDir(Runs[2]));
  // Opening a FIFO for reading normally waits for a writer, and none ever comes here, so a reader
  // that just opened the path would hang the test.
  ASSERT_EQ(::mkfifo((Layout.RunDir(Runs[2]) + "/summary.json").c_str(), 0600), 0);
  ASSERT_EQ(::mkfifo(Layout.RecordPath(Runs[2]).c_str(), 0600), 0);
  EXPECT_FALSE(RunFinished(Layout, Runs[2]));
  EXPECT_EQ(ReadOutcome(Layout, Runs[2]).Status, "not run");
  fs::create_directories(Layout.RunDir(Runs[3]));
  // The link leads to a device that never reaches end of file, so reading it whole would not end.
  fs::create_symlink("/dev/zero", Layout.RunDir(Runs[3]) + "/summary.json");
  EXPECT_FALSE(RunFinished(Layout, Runs[3]));
}

TEST_F(Outcomes, ClearingARunRemovesItsFolderAndRecord) {
  Summary(1, R"({"finished": false})");
  Record(1, 1, 0, "x");
  std::string error;
  // Both must go: a record left behind would still make the run count as failed instead of not
  // run.
  ASSERT_TRUE(ClearRun(Layout, Runs[1], error)) << error;
  EXPECT_FALSE(fs::exists(Layout.RunDir(Runs[1])));
  EXPECT_FALSE(fs::exists(Layout.RecordPath(Runs[1])));
  EXPECT_EQ(ReadOutcome(Layout, Runs[1]).Status, "not run");
}

TEST_F(Outcomes, ParameterSetsAverageTheirReplicatesPerGeneration) {
  const char* logs[] = {
      "\"Generation\",\"Average\",\"SDev\",\"Max\",\"sec\"\n1,1,0,2,0\n2,2,0,4,0\n",
      "\"Generation\",\"Average\",\"SDev\",\"Max\",\"sec\"\n1,3,0,6,0\n"};
  for (std::size_t i = 0; i < 2; ++i) {
    // Summary also creates the run's folder, so it must come before the log is written there. The
    // final best values 4 and 6 come from these summaries, not from the logs.
    Summary(i, std::string(R"({"finished": true, "best_fitness": )") + (i ? "6" : "4") + "}");
    std::ofstream(Layout.RunDir(Runs[i]) + "/1000.csv") << logs[i];
  }
  std::vector<CRunOutcome> o;
  for (const CBatchRun& r : Runs) o.push_back(ReadOutcome(Layout, r));
  const std::vector<CParameterSet> sets = GroupParameterSets(Layout, Runs, o);
  ASSERT_EQ(sets.size(), 2u);
  EXPECT_EQ(sets[0].Name, "MutationsRate=0.01");
  EXPECT_EQ(sets[0].Runs, (std::vector<std::size_t>{0, 1}));
  EXPECT_EQ(sets[0].FinalBest, (std::vector<double>{4, 6}));
  ASSERT_EQ(sets[0].Generations.size(), 2u);
  EXPECT_EQ(sets[0].Generations[0].Best.Mean, 4.0);
  // Generation 1 has Max values 2 and 6: mean 4, s squared 8 with one degree of freedom, hence t =
  // 12.706 and a half-width of about 25.4.
  EXPECT_NEAR(sets[0].Generations[0].Best.HalfWidth, 12.706 * std::sqrt(8.0) / std::sqrt(2.0),
              1e-9);
  EXPECT_EQ(sets[0].Generations[0].Average.Mean, 2.0);
  // Only run 0 logged generation 2, so it is averaged over one run; shorter logs do not count as
  // zeros.
  EXPECT_EQ(sets[0].Generations[1].Best.Count, 1u);
  // Runs 2 and 3 have no files, yet their set is kept, with empty lists.
  EXPECT_TRUE(sets[1].Generations.empty());
  EXPECT_TRUE(sets[1].FinalBest.empty());
}

}  // namespace
