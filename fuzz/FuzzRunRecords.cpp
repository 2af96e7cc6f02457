// Feeds arbitrary bytes to the readers of a run folder's records, as files:
// run.json as replay reads it, and a batch run's summary.json and attempt
// record as collect and resume read them. A refusal of run.json must say
// why; a batch run's state is always one of the four a run can be left in.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "BatchResults.h"
#include "RecordedRun.h"

namespace {

void WriteFile(const std::string& path, const std::uint8_t* data, std::size_t size) {
  if (std::FILE* file = std::fopen(path.c_str(), "wb")) {
    std::fwrite(data, 1, size, file);
    std::fclose(file);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string root = "/tmp/trivane-fuzz-records-" + std::to_string(::getpid());
  static const bool made = [] {
    std::error_code ec;
    std::filesystem::create_directories(root + "/run", ec);
    CBatchLayout layout{root + "/batch"};
    std::string error;
    std::filesystem::create_directories(root + "/batch/runs/r", ec);
    return PrepareBatchFolder(layout, error);
  }();
  if (!made) return 0;

  WriteFile(root + "/run/run.json", data, size);
  CRecordedRun run;
  std::string error;
  if (!LoadRecordedRun(root + "/run", run, error) && error.empty()) std::abort();

  const CBatchLayout layout{root + "/batch"};
  CBatchRun batchRun;
  batchRun.Folder = "r";
  WriteFile(layout.RunDir(batchRun) + "/summary.json", data, size);
  WriteFile(layout.RecordPath(batchRun), data, size);
  RunFinished(layout, batchRun);
  const CRunOutcome outcome = ReadOutcome(layout, batchRun);
  if (outcome.Status != "finished" && outcome.Status != "failed" &&
      outcome.Status != "interrupted" && outcome.Status != "not run")
    std::abort();
  return 0;
}
