/*
 * Tells whether a finished run still matches its experiment by turning two command lines, the one
 * in run.json and the one RunArguments makes now, into maps of settings and comparing them key by
 * key. The world recorded in run.json is then compared with the one the experiment names.
 * Differences are joined into one line of text, and ChangedRunsMessage turns such lines into the
 * refusal.
 */
#include "RunSettings.h"

#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>

#include "JsonReader.h"
#include "WorldFile.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// Largest run.json read: a world file's largest (16 MiB) and the rest of the
// record, as replay reads it.
constexpr std::size_t kMaxRunRecordBytes = std::size_t{64} << 20;

// The run command's arguments (after "run") as settings named like the
// experiment file's keys; the output folder is where the run is, not how.
std::map<std::string, std::string> SettingsOf(const std::vector<std::string>& args) {
  static const std::map<std::string, std::string> kKeys = {
      {"--world", "world"},     {"--generations", "generations"},
      {"--ticks", "ticks"},     {"--seconds", "seconds"},
      {"--seed", "seed"},       {"--clock", "clock"},
      {"--tick-ms", "tick_ms"}, {"--trace-every", "trace_every"}};
  std::map<std::string, std::string> s;
  // The first argument is the word "run", the second the plug-in; from the third on, options and
  // values come in pairs.
  if (args.size() > 1) s["plugin"] = args[1];
  for (std::size_t i = 2; i + 1 < args.size(); i += 2) {
    const std::string& option = args[i];
    const std::string& value = args[i + 1];
    if (option == "--out") continue;
    if (option == "--param") {
      const std::size_t eq = value.find('=');
      // A parameter without "=" is kept whole as the key with an empty value, since substr up to
      // npos takes everything.
      s["params/" + value.substr(0, eq)] = eq == std::string::npos ? "" : value.substr(eq + 1);
      continue;
    }
    // An option missing from the table keeps its own name as the key, so a difference in it is
    // still reported.
    const auto key = kKeys.find(option);
    // A world by its file's name: a job array's tasks read a copy of it.
    s[key == kKeys.end() ? option : key->second] =
        key != kKeys.end() && key->second == "world" ? fs::path(value).filename().string() : value;
  }
  return s;
}

std::string Shown(const std::optional<std::string>& v) { return v ? *v : "the default"; }

}  // namespace

struct CRunSettingsCheck::CWorlds {
  std::vector<std::optional<json>> Json;  // per world; null json when it cannot be read
};

// Layout and experiment are held by reference, so both must outlive the check.
CRunSettingsCheck::CRunSettingsCheck(const CBatchLayout& layout, const CBatchExperiment& e)
    : Layout(layout), Experiment(e), Worlds(std::make_unique<CWorlds>()) {
  Worlds->Json.resize(e.Worlds.size());
}

// Defined here because destroying the unique_ptr needs the complete CWorlds, which the header only
// declares.
CRunSettingsCheck::~CRunSettingsCheck() = default;

std::string CRunSettingsCheck::Changes(const CBatchRun& run) {
  json record;
  const std::string runJson = Layout.RunDir(run) + "/run.json";
  if (!ReadJsonObjectFile(runJson, kMaxRunRecordBytes, record))
    return "no readable run.json records its settings";
  const auto line = record.find("command_line");
  std::vector<std::string> recordedArgs;
  if (line == record.end() || !line->is_array()) return "its run.json holds no command line";
  // The first element, the program, is skipped, so that the recorded arguments line up with those
  // of RunArguments, which leave it out.
  for (std::size_t i = 1; i < line->size(); ++i) {
    if (!(*line)[i].is_string()) return "its run.json holds no command line";
    recordedArgs.push_back((*line)[i].get<std::string>());
  }
  const auto before = SettingsOf(recordedArgs);
  const auto now = SettingsOf(RunArguments(Experiment, run, Layout.RunDir(run)));
  std::string changes;
  auto add = [&](const std::string& key, const std::optional<std::string>& was,
                 const std::optional<std::string>& is) {
    changes += (changes.empty() ? "" : "; ") + key + " " + Shown(was) + ", now " + Shown(is);
  };
  // The union of both key sets, sorted, so that a setting found on one side only is reported too.
  std::map<std::string, bool> keys;
  for (const auto& k : before) keys[k.first] = true;
  for (const auto& k : now) keys[k.first] = true;
  for (const auto& k : keys) {
    const auto b = before.find(k.first), n = now.find(k.first);
    std::optional<std::string> was, is;
    if (b != before.end()) was = b->second;
    if (n != now.end()) is = n->second;
    // An absent setting differs from every given one, even from one that spells out the default
    // value.
    if (was != is) add(k.first, was, is);
  }
  // The world itself, as loaded, against the one the experiment names now.
  std::optional<json>& world = Worlds->Json[run.World];
  // An empty optional means not tried yet. It becomes null JSON before loading, so a world that
  // fails to load is not read again for the next run.
  if (!world) {
    CWorld w;
    std::string error;
    const std::string& file = Experiment.Worlds[run.World];
    world = json();
    CJsonProblem problem;
    json parsed;
    if ((file == "default" ? (w = DefaultWorld(), true) : LoadWorldFile(file, w, error)) &&
        ReadJson(WorldToJson(w), parsed, problem))
      world = std::move(parsed);
  }
  // A record without a world, or a world that cannot be loaded now, counts as a change.
  const auto recorded = record.find("world");
  if (recorded == record.end() || world->is_null() || *recorded != *world)
    changes += std::string(changes.empty() ? "" : "; ") + "the world " +
               Experiment.WorldLabels[run.World] + " is not the one the run had";
  return changes;
}

std::string ChangedRunsMessage(const std::string& experimentPath,
                               const std::vector<CChangedRun>& runs) {
  std::string m = std::to_string(runs.size()) + " finished run" + (runs.size() == 1 ? "" : "s") +
                  " of this folder " + (runs.size() == 1 ? "was" : "were") +
                  " made with other settings than " + experimentPath +
                  " gives; give --redo-changed to run them again:";
  // The list stops at ten runs: of 12 changed runs, ten get a line and the last line says "and 2
  // more".
  for (std::size_t i = 0; i < runs.size() && i < 10; ++i)
    m += "\n  run " + std::to_string(runs[i].Index) + " " + runs[i].Folder + ": " + runs[i].Changes;
  if (runs.size() > 10) m += "\n  and " + std::to_string(runs.size() - 10) + " more";
  return m;
}
