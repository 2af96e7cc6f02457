/*
 * Rebuilds a run from its folder in a fixed order: the record is read and checked, its world
 * loaded, then the trace found and loaded. The first problem stops it with a message, and run may
 * then be partly filled. Optional entries that are absent or of the wrong type fall back to
 * defaults.
 */
#include "RecordedRun.h"

#include <filesystem>
#include <nlohmann/json.hpp>

#include "JsonReader.h"
#include "RegularFile.h"
#include "WorldFile.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// Largest run record read: a world file's largest and its robots' lines.
constexpr std::size_t kMaxRecordBytes = std::size_t{64} << 20;

// The trace run.json names, else whichever of trace.csv(.gz) is there; ""
// when the record names a file outside the folder.
std::string TracePath(const std::string& folder, const json& record) {
  // contains() must come first: operator[] on a const json is undefined for an absent key.
  const json* trace = record.contains("trace") ? &record["trace"] : nullptr;
  if (trace && trace->is_object() && trace->contains("file") && (*trace)["file"].is_string()) {
    const std::string file = folder + "/" + (*trace)["file"].get<std::string>();
    return InsideFolder(file, folder) ? file : std::string();
  }
  // The plain file wins when both exist. Its name is also the answer when neither does, which
  // leaves the failure to the loading.
  return fs::exists(folder + "/trace.csv.gz") && !fs::exists(folder + "/trace.csv")
             ? folder + "/trace.csv.gz"
             : folder + "/trace.csv";
}

// After true, record["world"] is known to be an object, so the caller may index it unchecked.
bool ReadRecord(const std::string& path, json& record, std::string& error) {
  std::string text;
  CReadProblem problem;
  if (!ReadRegularFile(path, kMaxRecordBytes, text, problem)) {
    error = path + ": cannot read it: " +
            (problem.Opened ? problem.What : "not a run folder, or not one of this program's");
    return false;
  }
  CJsonProblem jsonProblem;
  if (!ReadJson(text, record, jsonProblem)) {
    error = JsonProblemMessage(text, path, jsonProblem);
    return false;
  }
  if (!record.is_object() || !record.contains("world") || !record["world"].is_object()) {
    error = path + ": not a run record (no world in it)";
    return false;
  }
  return true;
}

}  // namespace

bool LoadRecordedRun(const std::string& folder, CRecordedRun& run, std::string& error) {
  // A reused object would otherwise keep its old identities, as new ones are appended.
  run = CRecordedRun();
  run.Folder = folder;
  json record;
  const std::string recordPath = folder + "/run.json";
  if (!ReadRecord(recordPath, record, error) ||
      !LoadWorldFromBuffer(record["world"].dump(), recordPath, run.World, error))
    return false;
  // Only an integer counts: 20 is taken, while 20.0 or "20" leaves the default of 10.
  if (record.contains("tick_ms") && record["tick_ms"].is_number_integer())
    run.TickMs = record["tick_ms"].get<int>();
  // Without a trace entry this is a null json, which the is_object test below turns away; the
  // reference keeps the temporary alive.
  const json& trace = record.contains("trace") ? record["trace"] : json();
  if (trace.is_object() && trace.contains("every") && trace["every"].is_number_integer())
    run.TraceEvery = trace["every"].get<int>();
  // Each entry adds exactly one string, even a malformed one, so index i stays robot i. Without
  // the array, Identities stays empty.
  if (record.contains("robots") && record["robots"].is_array())
    for (const json& r : record["robots"])
      run.Identities.push_back(r.is_object() && r.contains("identity") && r["identity"].is_string()
                                   ? r["identity"].get<std::string>()
                                   : "");
  run.TraceFile = TracePath(folder, record);
  if (run.TraceFile.empty()) {
    error = recordPath + ": names a trace outside the run folder";
    return false;
  }
  if (!run.Trace.Load(run.TraceFile, error)) return false;
  // A trace without frames passes whatever its robot count; otherwise 2 robots in the trace
  // against 3 in the world is an error.
  if (run.Trace.Frames() > 0 && run.Trace.Robots() != run.World.Robots.size()) {
    error = run.TraceFile + ": holds " + std::to_string(run.Trace.Robots()) +
            " robots, the run's world " + std::to_string(run.World.Robots.size());
    return false;
  }
  return true;
}
