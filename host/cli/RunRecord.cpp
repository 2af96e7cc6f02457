/*
 * Builds the JSON texts of a run's two records and writes them to disk. For run.json, RecordText
 * dumps the whole record with a marker string where the world belongs, SplitAtWorld cuts that text
 * at the marker, and the world's JSON goes in between. RunJsonText joins the pieces in memory,
 * while WriteRunJson sends them to the file one after another. The robots' totals in summary.json
 * are added up here from their records. Both records reach the disk through WriteThrough, which
 * replaces the target only after a complete write.
 */
#include "RunRecord.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <nlohmann/json.hpp>

#include "WorldFile.h"

using json = nlohmann::ordered_json;

namespace {

// An unset value is written as null, so the key is present in every record and a reader can tell
// "none" from zero.
template <class T>
json OrNull(const std::optional<T>& v) {
  return v ? json(*v) : json(nullptr);
}

// The whole text has to parse: "0.5" passes, while "" and "0.5x" do not, because strtod must
// consume something and stop exactly at the terminator.
bool IsNumberText(const std::string& text) {
  char* end = nullptr;
  std::strtod(text.c_str(), &end);
  return !text.empty() && end != text.c_str() && *end == '\0';
}

json ParametersJson(const std::vector<CParameterSetting>& params) {
  json out = json::object();
  for (const CParameterSetting& p : params) {
    // A parameter with a rule of any kind but Rate is written as an integer, so 40.0 appears as
    // 40. A Rate stays a floating-point number, and so does a parameter without a rule whose text
    // is a number.
    const CParameterRule* rule = FindParameterRule(p.Name);
    if (rule != nullptr && rule->Kind != EParameterKind::Rate)
      out[p.Name] = static_cast<long long>(p.Value);
    else if (rule == nullptr && !IsNumberText(p.Text))
      out[p.Name] = p.Text;  // a plug-in's own parameter that is not a number
    else
      out[p.Name] = p.Value;
  }
  return out;
}

json RobotJson(const CRobotRecord& r) {
  json variables = json::object();
  for (const auto& v : r.Variables) variables[v.first] = v.second;
  return {{"index", r.Index},       {"plugin_path", r.PluginPath}, {"name", r.Name},
          {"version", r.Version},   {"author", r.Author},          {"description", r.Description},
          {"identity", r.Identity}, {"variables", variables},      {"ignored", r.Ignored}};
}

// Bytes that are not UTF-8 (a plug-in's strings, say) become U+FFFD.
std::string Dump(const json& value) {
  // The indent of two is relied on by SplitAtWorld, which looks for a key at exactly that depth.
  return value.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
}

// The world goes into run.json written straight from the world, indented one
// level more, in the slot this placeholder marks: a world of many obstacles
// then costs its text rather than a tree and a second dump.
constexpr const char* kWorldSlot = "(world)";

// The record's text before and after the world's value.
struct CRecordParts {
  std::string Head, Tail;
  bool HasWorld = true;
};

// The search text starts with a line break and two spaces, so it matches only a key of the
// outermost object. Text from a plug-in or the command line cannot imitate it, since a line break
// inside a JSON string is escaped.
CRecordParts SplitAtWorld(const std::string& record) {
  const std::string slot = std::string("\n  \"world\": \"") + kWorldSlot + "\"";
  const std::size_t at = record.find(slot);
  if (at == std::string::npos) return {record, "", false};
  // Steps back over the marker and its two quotes. The slot text is 21 characters and the marker
  // 7, so the value starts 21 - 7 - 2 = 12 characters after the match, at the opening quote. Head
  // then ends just after the colon and space, and Tail starts after the closing quote, which
  // leaves room for an unquoted value.
  const std::size_t value = at + slot.size() - std::strlen(kWorldSlot) - 2;
  return {record.substr(0, value), record.substr(at + slot.size())};
}

std::string RecordText(const CRunRecord& run);

}  // namespace

std::string UtcNow() {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return text;
}

std::string RunJsonText(const CRunRecord& run) {
  CRecordParts parts = SplitAtWorld(RecordText(run));
  if (!parts.HasWorld) return parts.Head;
  // With no world the marker still has to give way to a value, hence the literal null.
  if (run.World != nullptr)
    AppendWorldJson(*run.World, 2, parts.Head);
  else
    parts.Head += "null";
  return parts.Head + parts.Tail;
}

namespace {

std::string RecordText(const CRunRecord& run) {
  const CExperiment& e = run.Experiment;
  json robots = json::array();
  for (const CRobotRecord& r : run.Robots) robots.push_back(RobotJson(r));
  // The seed is copied only when the experiment has one; otherwise the record says null rather
  // than a default number.
  std::optional<std::uint32_t> seed;
  if (e.HasSeed()) seed = e.Options.Seed;
  // The ordered JSON type keeps the keys in the order listed here. An empty EndTime marks a run
  // still going on: end_time and exit_status are then null, so the default exit status of 0 is not
  // mistaken for success.
  const json record = {
      {"command_line", run.CommandLine},
      {"program", "trivane-sim"},
      {"version", ProgramVersion()},
      {"source_revision", SourceRevision()},
      {"seed", OrNull(seed)},
      {"clock", ClockText(e.Clock)},
      {"params", ParametersJson(e.Params)},
      {"load_one", e.Options.LoadOne.empty() ? json(nullptr) : json(e.Options.LoadOne)},
      {"load_all", e.Options.LoadAll.empty() ? json(nullptr) : json(e.Options.LoadAll)},
      {"save_best", e.Options.SaveBest.empty() ? json(nullptr) : json(e.Options.SaveBest)},
      {"world_file", run.WorldLabel},
      {"world", kWorldSlot},
      {"robots", robots},
      {"limit", {{"kind", run.Limit}, {"value", run.LimitValue}}},
      {"tick_ms", run.TickMs},
      // Every K-th tick, and every tick on which a robot had an event.
      {"trace", {{"file", run.Trace}, {"every", run.TraceEvery}, {"event_ticks", true}}},
      {"output", run.Output},
      {"start_time", run.StartTime},
      {"end_time", run.EndTime.empty() ? json(nullptr) : json(run.EndTime)},
      {"ticks", run.Ticks},
      {"status", run.Status},
      {"exit_status", run.EndTime.empty() ? json(nullptr) : json(run.ExitStatus)},
  };
  return Dump(record);
}

// Writes to path through a temporary file renamed into place; write(f)
// writes the content and says whether it could.
template <class F>
bool WriteThrough(const std::string& path, std::string& error, F&& write) {
  const std::string temporary = path + ".part";
  std::FILE* f = std::fopen(temporary.c_str(), "wb");
  bool ok = f != nullptr && write(f);
  // The file is closed even after a failed write, and the result of closing counts too, because
  // buffered bytes may reach the disk only then.
  if (f != nullptr) ok = std::fclose(f) == 0 && ok;
  // The temporary file lies beside the target, so the rename stays within one folder. Until it
  // succeeds, an earlier record at path is untouched.
  if (ok) ok = std::rename(temporary.c_str(), path.c_str()) == 0;
  if (!ok) {
    error = path + ": cannot write the record: " + std::strerror(errno);
    std::remove(temporary.c_str());
  }
  return ok;
}

bool Put(std::FILE* f, const std::string& text) {
  return std::fwrite(text.data(), 1, text.size(), f) == text.size();
}

}  // namespace

std::string SummaryJsonText(const CRunSummary& s, const std::vector<CRobotRecord>& robots) {
  // The totals start at zero, so a run without robots gives zeros and an empty list. In the result
  // "robots" is their number and "robot" the list of their figures.
  double distance = 0.0;
  std::uint64_t bumps = 0, returns = 0, refused = 0, trials = 0;
  json list = json::array();
  for (const CRobotRecord& r : robots) {
    distance += r.Distance;
    bumps += r.Bumps;
    returns += r.Returns;
    refused += r.Refused;
    trials += r.Trials;
    list.push_back({{"index", r.Index},
                    {"plugin", r.Identity},
                    {"distance", r.Distance},
                    {"bumps", r.Bumps},
                    {"returns", r.Returns},
                    {"trials", r.Trials},
                    {"refused", r.Refused}});
  }
  const json summary = {
      {"status", s.Status},
      {"finished", s.Finished},
      {"exit_status", s.ExitStatus},
      {"plugin", s.Plugin},
      {"world", s.World},
      {"robots", robots.size()},
      {"ticks", s.Ticks},
      {"tick_ms", s.TickMs},
      {"simulated_seconds", s.SimulatedSeconds},
      {"wall_seconds", s.WallSeconds},
      {"ticks_per_second", s.TicksPerSecond},
      {"distance", distance},
      {"bumps", bumps},
      {"returns", returns},
      {"trials", trials},
      {"refused", refused},
      {"robot", list},
      {"generations", OrNull(s.Generations)},
      {"best_fitness", OrNull(s.BestFitness)},
      {"average_fitness", OrNull(s.AverageFitness)},
      {"seed", OrNull(s.Seed)},
      {"output", s.Output},
  };
  return Dump(summary);
}

bool WriteRecordFile(const std::string& path, const std::string& text, std::string& error) {
  return WriteThrough(path, error, [&](std::FILE* f) { return Put(f, text); });
}

bool WriteRunJson(const std::string& path, const CRunRecord& run, std::string& error) {
  if (run.World == nullptr) return WriteRecordFile(path, RunJsonText(run), error);
  const CRecordParts parts = SplitAtWorld(RecordText(run));
  if (!parts.HasWorld) return WriteRecordFile(path, parts.Head, error);
  // The callback writes out what has gathered in piece and empties it, which keeps the string
  // short. After a failed write it goes on emptying but writes no more, and the false result makes
  // WriteThrough drop the temporary file. Whatever is left in piece when AppendWorldJson returns
  // is written before Tail.
  return WriteThrough(path, error, [&](std::FILE* f) {
    bool ok = Put(f, parts.Head);
    std::string piece;
    AppendWorldJson(*run.World, 2, piece, [&](std::string& text) {
      ok = ok && Put(f, text);
      text.clear();
    });
    return ok && Put(f, piece) && Put(f, parts.Tail);
  });
}
