// A run folder read back for replay: only regular files inside the folder
// are opened, and run.json goes through the strict JSON reader.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "CliFiles.h"
#include "ProgramRunner.h"
#include "RecordedRun.h"

namespace fs = std::filesystem;

namespace {

TEST(RecordedRun, ReadsOnlyRegularFilesInsideTheFolderThroughTheStrictReader) {
  const std::string dir = WorkDir("recorded-run");
  const CProgramResult made =
      RunProgram(kProgram, {"run", "--ticks", "5", "--out", "o", "--quiet"}, dir);
  ASSERT_EQ(made.ExitCode, 0) << made.Err;
  const std::string folder = dir + "/o";
  // Kept as the good text: the cases below damage copies of it or write it back unchanged.
  const std::string record = ReadAll(folder + "/run.json");
  CRecordedRun run;
  std::string error;
  ASSERT_TRUE(LoadRecordedRun(folder, run, error)) << error;
  ASSERT_EQ(run.Trace.Frames(), 5u);

  // The 70000 brackets sit inside two objects that are already open, so the 99th bracket is level
  // 101 and the first beyond the limit of 100. The text before them is 19 characters long, which
  // puts the expected error at column 19 + 99 = 118.
  const std::string deep = std::string(70000, '[') + std::string(70000, ']');
  const std::string deepRecord = "{\"world\": {\"name\": " + deep + "}}";
  const struct {
    const char* Name;
    std::string RunJson;  // run.json's text, "" to keep the run's own
    const char* Trace;    // "fifo" or "device": what trace.csv becomes, or nullptr
    std::string Error;
  } cases[] = {
      {"a trace outside the folder",
       std::string(record).replace(record.find("\"file\": \"trace.csv\""), 19,
                                   "\"file\": \"../../../../../../../../dev/zero\""),
       nullptr, folder + "/run.json: names a trace outside the run folder"},
      {"a trace that is a FIFO", "", "fifo",
       folder + "/trace.csv: cannot read the trace: not a regular file"},
      {"a trace that links out to a device", "", "device",
       folder + "/run.json: names a trace outside the run folder"},
      {"a deep world", deepRecord, nullptr,
       folder +
           "/run.json:1:" + std::to_string(std::string("{\"world\": {\"name\": ").size() + 99) +
           ": nested deeper than 100 levels of arrays and objects"},
      {"a key given twice", "{\"world\": {}, \"tick_ms\": 10, \"tick_ms\": 20}", nullptr,
       folder + "/run.json: at /tick_ms: duplicate key \"tick_ms\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // Written anew for each case, so one case's damaged record does not reach the next.
    Write(folder + "/run.json", c.RunJson.empty() ? record : c.RunJson);
    const std::string trace = folder + "/trace.csv";
    if (c.Trace) {
      // The real trace steps aside, since mkfifo and create_symlink both fail on a name that
      // exists.
      fs::rename(trace, folder + "/kept.csv");
      if (std::string(c.Trace) == "fifo")
        ASSERT_EQ(::mkfifo(trace.c_str(), 0600), 0);
      else
        fs::create_symlink("/dev/zero", trace);
    }
    EXPECT_FALSE(LoadRecordedRun(folder, run, error));
    EXPECT_EQ(error, c.Error);
    if (c.Trace) {
      // Removes the link itself, not the device it points to; the real trace then takes its name
      // back for the next case.
      fs::remove(trace);
      fs::rename(folder + "/kept.csv", trace);
    }
  }
  // run.json itself as a FIFO.
  fs::remove(folder + "/run.json");
  // Comes last because run.json is not restored afterwards.
  ASSERT_EQ(::mkfifo((folder + "/run.json").c_str(), 0600), 0);
  EXPECT_FALSE(LoadRecordedRun(folder, run, error));
  EXPECT_EQ(error, folder + "/run.json: cannot read it: not a regular file");
}

}  // namespace
