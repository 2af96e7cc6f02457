// Feeds arbitrary bytes to the experiment-file reader. An experiment it
// accepts expands into exactly the product of its worlds, values and seeds,
// each run with a folder of its own and a run command line.
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>

#include "ExperimentFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  CBatchExperiment e;
  std::string error;
  if (!LoadExperimentFromBuffer(text, "fuzz.json", "/nonexistent-fuzz-dir", e, error)) {
    if (error.empty()) std::abort();  // a refusal always says why
    return 0;
  }
  std::size_t expected = e.Worlds.size() * e.Seeds.size();
  for (const auto& p : e.Params) expected *= p.second.size();
  if (expected == 0 || expected > 100000) std::abort();
  if (expected > 2000) return 0;  // large products cost time, not coverage
  const std::vector<CBatchRun> runs = ExpandRuns(e);
  if (runs.size() != expected) std::abort();
  std::set<std::string> folders;
  for (const CBatchRun& r : runs) {
    if (!folders.insert(r.Folder).second) std::abort();  // two runs would share a folder
    if (r.Folder.find('/') != std::string::npos) std::abort();
    if (RunArguments(e, r, "/out").size() < 4) std::abort();
  }
  return 0;
}
