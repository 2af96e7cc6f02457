// Runs and batches on a disk that fills up (a small tmpfs of the test's own,
// so root only, or what a task leaves there): what could not be written is
// said, and nothing that failed is reported as written or as never run.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "BatchTestSupport.h"

namespace fs = std::filesystem;
using namespace batchtest;

namespace {

// The run's trace and records fit on the disk, its picture does not: the
// summary does not name the picture, and the run has failed.
TEST(FullDisk, ARunsSummaryNamesOnlyThePicturesWritten) {
  if (::geteuid() != 0) GTEST_SKIP() << "mounting a small disk needs root";
  const std::string dir = FreshFolder("full-disk-run");
  CSmallDisk disk(dir + "/disk", "48k");
  ASSERT_TRUE(disk.Mounted);
  const std::string out = dir + "/disk/run";
  const CResult r = Sim({"run", "umbra", "--ticks", "100", "--trace-every", "10", "--out", out});
  EXPECT_EQ(r.Status, 1) << r.Out << r.Err;
  EXPECT_NE(r.Err.find(out + "/arena.png"), std::string::npos) << r.Err;
  EXPECT_NE(r.Out.find("pictures:     none\n"), std::string::npos) << r.Out;
  EXPECT_EQ(r.Out.find("arena.png"), std::string::npos) << r.Out;
}

// Runs that start and fail for want of space are failed runs, whose record
// the batch keeps itself when the disk takes no more; a file the batch
// cannot write (failures.txt, batch.csv) is said.
TEST(FullDisk, RunsThatRanOutOfSpaceAreFailedAndWhatCouldNotBeWrittenIsSaid) {
  if (::geteuid() != 0) GTEST_SKIP() << "mounting a small disk needs root";
  const std::string dir = FreshFolder("full-disk-batch");
  const std::string experiment = dir + "/full.json", out = dir + "/disk/b";
  WriteText(experiment, R"({ "plugin": "umbra", "ticks": 100000, "seeds": [1, 2, 3, 4] })");
  CSmallDisk disk(dir + "/disk", "200k");
  ASSERT_TRUE(disk.Mounted);
  const CResult r = Sim({"batch", experiment, "--out", out, "--jobs", "2"});
  EXPECT_EQ(r.Status, 1) << r.Out << r.Err;
  EXPECT_NE(r.Out.find("4 runs, 0 finished\n"), std::string::npos) << r.Out;
  for (int k = 0; k < 4; ++k) {
    const std::string line = "run " + std::to_string(k) + " seed=" + std::to_string(k + 1) +
                             ": failed (exit status 1)\n";
    EXPECT_NE(r.Out.find(line), std::string::npos) << line << r.Out;
  }
  EXPECT_EQ(r.Out.find("not run"), std::string::npos) << r.Out;
  EXPECT_NE(r.Err.find("batch: 4/4 runs done, 0 running, 4 failed"), std::string::npos) << r.Err;
  EXPECT_NE(
      r.Err.find("trivane-sim: " + out + "/failures.txt: cannot write: No space left on device"),
      std::string::npos)
      << r.Err;
  EXPECT_NE(r.Err.find("cannot write batch.csv"), std::string::npos) << r.Err;
  EXPECT_FALSE(fs::exists(out + "/logs/seed=1.json.new"));
}

// What a job array's task leaves on a full disk: the run's standard error,
// and neither its summary.json nor the task's record. Collected, that run
// has failed with its message; a run that never started is not run.
TEST(FullDisk, ATaskThatCouldNotRecordItsEndIsCollectedAsFailed) {
  const std::string dir = FreshFolder("full-disk-collect");
  const std::string experiment = dir + "/e.json", out = dir + "/out";
  WriteText(experiment, R"({ "plugin": "umbra", "ticks": 100, "seeds": [1, 2] })");
  fs::create_directories(out + "/logs");
  fs::create_directories(out + "/runs/seed=1");
  WriteText(out + "/logs/seed=1.err",
            "trivane-sim: " + out +
                "/runs/seed=1/trace.csv: cannot write the trace: No space "
                "left on device\n");
  const CResult r = Sim({"batch", experiment, "--out", out, "--collect"});
  EXPECT_EQ(r.Status, 1) << r.Out << r.Err;
  const auto csv = CsvWithoutTimes(out + "/batch.csv");
  ASSERT_EQ(csv.size(), 3u);
  EXPECT_EQ(Column(csv, 1, "status"), "failed");
  EXPECT_EQ(Column(csv, 1, "error"), "trivane-sim: " + out +
                                         "/runs/seed=1/trace.csv: cannot write the trace: No "
                                         "space left on device");
  EXPECT_EQ(Column(csv, 2, "status"), "not run");
}

}  // namespace
