/*
 * Turns an experiment's JSON into a checked CBatchExperiment, unfolds that into the list of runs,
 * and gives each run its command line. LoadExperimentFile reads the text and hands it to
 * LoadExperimentFromBuffer, where ReadExperiment lets one reader per group of keys fill a local
 * experiment. A bad field leaves the readers by an exception, which becomes the error text there.
 * ExpandRuns and RunArguments check nothing again: they rely on non-empty world, seed and value
 * lists. FreezeExperiment writes a copy that LoadExperimentFile can read back from the batch
 * folder.
 */
#include "ExperimentFile.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "JsonField.h"
#include "JsonReader.h"
#include "Paths.h"
#include "PluginConfig.h"
#include "PluginLoader.h"
#include "RegularFile.h"
#include "RunWorlds.h"
#include "WorldFile.h"

namespace fs = std::filesystem;
using json = nlohmann::ordered_json;

namespace {

// Bounds the product of worlds, seeds, starts and value lists, and also "replicates" by itself, so
// that the seed list stays small before the product is known. Exactly this many runs is still
// allowed.
constexpr std::size_t kMaxRuns = 100000;
// Largest experiment file read: far more than any list of runs needs.
constexpr std::size_t kMaxExperimentBytes = std::size_t{16} << 20;

// A name as a path shows it: a NUL character written as \u0000.
std::string Shown(const std::string& name) {
  std::string out;
  for (const char c : name) out += c == '\0' ? std::string("\\u0000") : std::string(1, c);
  return out;
}

// Accepts whole numbers however they are written: 2000, 2000.0 and 2e3 all pass, 2.5 does not.
// BadField does not return, so the conversions below see only values from lo to hi. The limits
// used here are at most 1e12, which a double holds exactly, so the comparison is exact too.
long long WholeNumber(const json& v, const std::string& path, long long lo, long long hi) {
  // Checked as a double first: a huge value must not be converted to an integer.
  const double d = v.is_number() ? v.get<double>() : 0.0;
  if (!v.is_number() || !std::isfinite(d) || std::floor(d) != d || d < static_cast<double>(lo) ||
      d > static_cast<double>(hi))
    BadField(path, "expected a whole number from " + std::to_string(lo) + " to " +
                       std::to_string(hi) + ", found " + DescribeJson(v));
  // The library also counts unsigned values as integers, so the unsigned case is asked for first.
  // A value written with a point or an exponent is stored as a double and reaches the last return.
  if (v.is_number_unsigned()) return static_cast<long long>(v.get<unsigned long long>());
  if (v.is_number_integer()) return v.get<long long>();
  return static_cast<long long>(d);
}

std::string Text(const json& v, const std::string& path) {
  if (!v.is_string() || v.get<std::string>().empty())
    BadField(path, "expected a non-empty string, found " + DescribeJson(v));
  return v.get<std::string>();
}

// A value as the run command's --param takes it.
std::string ValueText(const json& v, const std::string& path) {
  if (v.is_string()) {
    const std::string s = v.get<std::string>();
    if (s.empty() || s.find_first_of(";\n") != std::string::npos)
      BadField(path, "a value must be non-empty and hold no ';' or line break");
    // A process argument is a C string and would end at the NUL, so the run would get a shortened
    // value.
    if (s.find('\0') != std::string::npos) BadField(path, "a value must hold no NUL character");
    return s;
  }
  // dump gives the number in its own short form, not as typed: 0.10 becomes "0.1", while 1 and 1.0
  // stay "1" and "1.0". This text goes into the argument and, through Safe, into the folder name.
  if (v.is_number()) return v.dump();
  BadField(path, "expected a number or a string, found " + DescribeJson(v));
}

// Letters, digits and . + - stay; anything else in a folder name becomes '_'.
std::string Safe(const std::string& s) {
  // Works byte by byte and keeps the length, so different names can come out equal: "a b" and
  // "a/b" both give "a_b". Callers that need distinct folders must compare the results, as
  // ReadWorlds and ValueList do. Dots stay, so "." and ".." pass through unchanged and need
  // IsBatchName.
  std::string out = s;
  for (char& c : out)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '+' && c != '-') c = '_';
  return out;
}

void ReadPlugin(const json& root, const std::string& baseDir, CBatchExperiment& e) {
  const auto it = root.find("plugin");
  if (it == root.end())
    BadField("", "missing key \"plugin\" (a short name such as genetic, or a path)");
  const std::string name = Text(*it, "/plugin");
  std::string path, error;
  // Short names are resolved as well, though their path is then dropped: a plug-in that cannot be
  // found is reported while the experiment is read, not when its runs start.
  if (!ResolvePlugin(name, baseDir, path, error)) BadField("/plugin", error);
  // A short name stays a name: the run finds it beside the program, on a cluster's node too.
  e.Plugin = PluginFileForShortName(name).empty() ? path : name;
}

// Fills Worlds and WorldLabels in step, so that one index serves both. No "world" key means the
// one world "default"; a relative file is taken from baseDir.
void ReadWorlds(const json& root, const std::string& baseDir, CBatchExperiment& e) {
  const auto it = root.find("world");
  json list = it == root.end() ? json::array({"default"}) : *it;
  // Remembered before the value is wrapped into a list, so that an error names "/world" for a
  // single value and "/world/0" for a list's first entry.
  const bool single = !list.is_array();
  if (single) list = json::array({list});
  if (list.empty()) BadField("/world", "expected \"default\", a world file or a list of them");
  std::set<std::string> labels;
  for (std::size_t i = 0; i < list.size(); ++i) {
    const std::string path = single ? "/world" : "/world/" + std::to_string(i);
    const std::string w = Text(list[i], path);
    std::string file = "default", label = "default";
    if (w != "default") {
      file = Absolute(w, baseDir);
      // Loaded only to prove that the file is a valid world; the experiment keeps just its path.
      CWorld world;
      std::string error;
      if (!LoadWorldFile(file, world, error)) BadField(path, error);
      label = Safe(fs::path(file).stem().string());
    }
    // Labels go into folder names, so two equal ones would send different worlds' runs to the same
    // folders. a/maze.json and b/maze.json clash, and so does a file default.json with the
    // built-in "default". Distinct labels also mean distinct file names, which FreezeExperiment
    // needs when it copies all worlds into one folder.
    if (!labels.insert(label).second)
      BadField(path, "a second world named \"" + label + "\" (worlds are told apart by file name)");
    e.Worlds.push_back(file);
    e.WorldLabels.push_back(label);
  }
}

// Exactly one of the three keys must be there. The value is kept as text, because RunArguments
// passes it on as an option's value.
void ReadLength(const json& root, CBatchExperiment& e) {
  int given = 0;
  for (const char* key : {"generations", "ticks", "seconds"}) {
    const auto it = root.find(key);
    if (it == root.end()) continue;
    const std::string path = std::string("/") + key;
    if (++given > 1) BadField(path, "give only one of generations, ticks and seconds");
    if (std::string(key) == "seconds") {
      // Written as "not above 0" rather than "0 or less", so that a NaN would be refused too.
      if (!it->is_number() || !(it->get<double>() > 0.0) || it->get<double>() > 1.0e9)
        BadField(path, "expected a number of seconds above 0, found " + DescribeJson(*it));
      e.Limit = EBatchLimit::Seconds;
      // Seconds may be a fraction, so the number's own text is kept: 2.5 stays "2.5".
      e.LimitValue = it->dump();
    } else {
      e.Limit = std::string(key) == "ticks" ? EBatchLimit::Ticks : EBatchLimit::Generations;
      e.LimitValue = std::to_string(WholeNumber(*it, path, 1, 1000000000000LL));
    }
  }
  if (given == 0) BadField("", "missing the run length: \"generations\", \"ticks\" or \"seconds\"");
}

void ReadSeeds(const json& root, CBatchExperiment& e) {
  const auto seeds = root.find("seeds"), replicates = root.find("replicates");
  if (seeds != root.end() && replicates != root.end())
    BadField("/replicates", "give either \"seeds\" or \"replicates\", not both");
  if (seeds != root.end()) {
    if (!seeds->is_array() || seeds->empty())
      BadField("/seeds",
               "expected a list of seeds such as [1, 2, 3], found " + DescribeJson(*seeds));
    std::set<std::uint32_t> seen;
    for (std::size_t i = 0; i < seeds->size(); ++i) {
      const std::string path = "/seeds/" + std::to_string(i);
      // The range ends at 4294967295, the largest 32-bit unsigned value, so the cast loses
      // nothing.
      const auto s = static_cast<std::uint32_t>(WholeNumber((*seeds)[i], path, 0, 4294967295LL));
      if (!seen.insert(s).second) BadField(path, "seed " + std::to_string(s) + " is listed twice");
      e.Seeds.push_back(s);
    }
    return;
  }
  // Replicates are seeds counted from 1: "replicates": 3 gives the seeds 1, 2 and 3, and with
  // neither key there is the single seed 1.
  const long long n =
      replicates == root.end() ? 1 : WholeNumber(*replicates, "/replicates", 1, kMaxRuns);
  for (long long s = 1; s <= n; ++s) e.Seeds.push_back(static_cast<std::uint32_t>(s));
}

// A world parameter's value: a number, as the world file writes it.
std::string NumberText(const json& v, const std::string& path) {
  if (!v.is_number() || !std::isfinite(v.get<double>()))
    BadField(path, "expected a number, found " + DescribeJson(v));
  return v.dump();
}

// A parameter's values (one value or a list), each read by `text`, none
// twice (nor two giving the same folder name).
template <class F>
std::vector<std::string> ValueList(const json& v, const std::string& path, F&& text) {
  // A single value is treated as a list of one, but its error path then carries no index.
  const json list = v.is_array() ? v : json::array({v});
  if (list.empty()) BadField(path, "expected at least one value");
  std::vector<std::string> values;
  std::set<std::string> folders;
  for (std::size_t i = 0; i < list.size(); ++i) {
    const std::string vpath = v.is_array() ? path + "/" + std::to_string(i) : path;
    values.push_back(text(list[i], vpath));
    // Compares folder names, not values. The number 0.1 and the string "0.1" clash, as do "a/b"
    // and "a b", since their runs would share a folder; 1 and 1.0 count as two values because
    // their texts differ.
    if (!folders.insert(Safe(values.back())).second)
      BadField(vpath, "value " + values.back() +
                          " repeats an earlier one (or gives the same folder name)");
  }
  return values;
}

void ReadParams(const json& root, CBatchExperiment& e) {
  const auto it = root.find("params");
  if (it == root.end()) return;
  if (!it->is_object())
    BadField("/params", "expected an object of lists, such as {\"MutationsRate\": [0.01, 0.05]}");
  // ordered_json keeps the keys in the file's order. That order becomes the order of the parts in
  // folder names and decides in ExpandRuns which parameter turns fastest.
  for (auto p = it->begin(); p != it->end(); ++p) {
    const std::string path = "/params/" + Shown(p.key());
    // RunArguments joins name and value as NAME=VALUE, so a '=' within the name would make the
    // split ambiguous.
    if (p.key().empty() || p.key().find_first_of("=;\n") != std::string::npos)
      BadField(path, "a parameter's name must be non-empty and hold no '=', ';' or line break");
    if (p.key().find('\0') != std::string::npos)
      BadField(path, "a parameter's name must hold no NUL character");
    e.Params.emplace_back(p.key(), ValueList(*p, path, ValueText));
  }
}

void ReadOptional(const json& root, CBatchExperiment& e) {
  if (const auto it = root.find("name"); it != root.end()) {
    // Safe has already turned any '/' into '_', so what the check below still catches is "." and
    // "..".
    e.Name = Safe(Text(*it, "/name"));
    if (!IsBatchName(e.Name))
      BadField("/name", "a batch may not be named \"" + e.Name + "\": its folder batches/" +
                            e.Name + " would be outside batches/");
  }
  if (const auto it = root.find("trace_every"); it != root.end())
    e.TraceEvery = static_cast<int>(WholeNumber(*it, "/trace_every", 1, 1000000000));
  if (const auto it = root.find("tick_ms"); it != root.end())
    e.TickMs = static_cast<int>(WholeNumber(*it, "/tick_ms", 1, 60000));
  if (const auto it = root.find("clock"); it != root.end()) {
    e.Clock = Text(*it, "/clock");
    // rfind from position 0 is a test for the prefix, and 10 is the length of "simulated:".
    // "simulated:86400" gives the epoch "86400"; "simulated:" gives an empty one, which is refused
    // below.
    const std::string epoch = e.Clock.rfind("simulated:", 0) == 0 ? e.Clock.substr(10) : "";
    const bool digits =
        !epoch.empty() && epoch.size() <= 12 && std::all_of(epoch.begin(), epoch.end(), ::isdigit);
    if (e.Clock != "wall" && e.Clock != "simulated" && !digits)
      BadField("/clock", "expected \"simulated\", \"simulated:EPOCH\" or \"wall\", found " +
                             DescribeJson(*it));
    // The check above settles only the form and at most 12 digits; ParseClockText decides whether
    // the second lies in the range.
    CClockSetting clock;
    if (!ParseClockText(e.Clock, clock))
      BadField("/clock", "a simulated clock starts at a second from 1 to " +
                             std::to_string(kLastClockEpoch) + " (9999-12-31), found " +
                             DescribeJson(*it));
  }
}

void ReadRobustness(const json& root, const std::string& baseDir, CBatchExperiment& e) {
  if (const auto it = root.find("world_params"); it != root.end()) {
    if (!it->is_object())
      BadField("/world_params",
               "expected an object of lists, such as {\"robot.sensor_range\": [0.9, 1.1]}");
    for (auto p = it->begin(); p != it->end(); ++p) {
      const std::string path = "/world_params/" + p.key();
      if (p.key().empty() ||
          p.key().find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789_.") != std::string::npos)
        BadField(path,
                 "a world parameter is a path of keys and list places such as "
                 "robot.sensor_range or robots.0.heading");
      e.WorldParams.emplace_back(p.key(), ValueList(*p, path, NumberText));
    }
  }
  if (const auto it = root.find("starts"); it != root.end())
    e.Starts = static_cast<int>(WholeNumber(*it, "/starts", 1, 100000));
  if (const auto it = root.find("trial_ticks"); it != root.end())
    e.TrialTicks = static_cast<int>(WholeNumber(*it, "/trial_ticks", 1, 1000000000));
  for (const char* key : {"load_all", "load_one"}) {
    const auto it = root.find(key);
    if (it == root.end()) continue;
    const std::string path = std::string("/") + key;
    const std::string file = Absolute(Text(*it, path), baseDir);
    // Only tries to open the file, so that a wrong path is reported now and not by each run. What
    // the file holds is not looked at here.
    if (!std::ifstream(file)) BadField(path, file + ": cannot read the individual file");
    (std::string(key) == "load_all" ? e.LoadAll : e.LoadOne) = file;
  }
  if (!e.LoadAll.empty() && !e.LoadOne.empty())
    BadField("/load_one", "give either \"load_all\" or \"load_one\", not both");
}

// Every world parameter's every value must make a world each world file
// takes, named by the value's path.
void CheckWorldParams(const CBatchExperiment& e) {
  // Values are tried one at a time on each world, so the work grows with the sum of the lists and
  // not their product: lists of 3 and 4 values take 7 loads per world instead of 12. It also shows
  // a parameter that fits one world file but not another.
  for (const std::string& world : e.Worlds) {
    std::string base, error;
    if (!BaseWorldText(world, base, error)) BadField("/world", error);
    for (const auto& [name, values] : e.WorldParams) {
      for (std::size_t i = 0; i < values.size(); ++i) {
        const std::string path = "/world_params/" + name + "/" + std::to_string(i);
        std::string text;
        CWorld w;
        if (!SetWorldNumbers(base, {{name, values[i]}}, text, error)) BadField(path, error);
        if (!LoadWorldFromBuffer(text, world == "default" ? "the default world" : world, w, error))
          BadField(path, error);
      }
    }
  }
}

void ReadExperiment(const json& root, const std::string& baseDir, CBatchExperiment& e) {
  if (!root.is_object()) BadField("", "expected an object, found " + DescribeJson(root));
  // The robustness settings (world_params, starts, load_all, load_one,
  // trial_ticks) are taken too; the message names the older keys only, as
  // it always has.
  static const std::set<std::string> kKeys = {
      "name",   "plugin",       "world",    "generations", "ticks",      "seconds",
      "seeds",  "replicates",   "params",   "trace_every", "tick_ms",    "clock",
      "starts", "world_params", "load_all", "load_one",    "trial_ticks"};
  // An unknown key is an error, so a misspelt optional key cannot silently leave its setting at
  // the default.
  for (auto it = root.begin(); it != root.end(); ++it)
    if (!kKeys.count(it.key()))
      BadField("/" + it.key(),
               "unknown key \"" + it.key() +
                   "\" (known keys: name, plugin, world, generations, ticks, seconds, seeds, "
                   "replicates, params, trace_every, tick_ms, clock)");
  // The fields' own checks first, then the files they name.
  ReadLength(root, e);
  ReadSeeds(root, e);
  ReadParams(root, e);
  ReadOptional(root, e);
  ReadRobustness(root, baseDir, e);
  ReadPlugin(root, baseDir, e);
  ReadWorlds(root, baseDir, e);
  // Needs both Worlds and WorldParams, so it has to follow ReadRobustness and ReadWorlds.
  CheckWorldParams(e);
  // Counts what ExpandRuns will make: 2 worlds, 5 seeds, no starts and lists of 3 and 4 values
  // give 2 * 5 * 1 * 3 * 4 = 120. No starts counts as one. The limit is checked after each
  // multiplication, before a long row of lists can overflow the product.
  std::size_t runs =
      e.Worlds.size() * e.Seeds.size() * static_cast<std::size_t>(std::max(e.Starts, 1));
  for (const auto& p : e.WorldParams) {
    runs *= p.second.size();
    if (runs > kMaxRuns)
      BadField("/world_params", "more than " + std::to_string(kMaxRuns) + " runs in one batch");
  }
  for (const auto& p : e.Params) {
    runs *= p.second.size();
    if (runs > kMaxRuns)
      BadField("/params", "more than " + std::to_string(kMaxRuns) + " runs in one batch");
  }
  // Reached with too many runs only when there are no value lists, since the loops above check
  // their own products.
  if (runs > kMaxRuns)
    BadField("/seeds", "more than " + std::to_string(kMaxRuns) + " runs in one batch");
}

}  // namespace

// A batch's name becomes one folder under batches/, so it must be a single path component that
// does not lead elsewhere.
bool IsBatchName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

bool LoadExperimentFromBuffer(std::string_view text, const std::string& fileName,
                              const std::string& baseDir, CBatchExperiment& experiment,
                              std::string& error) {
  json root;
  CJsonProblem problem;
  if (!ReadJson(text, root, problem)) {
    // A number too large for a double is worded as the parser words it.
    error = problem.Number.empty()
                ? JsonProblemMessage(text, fileName, problem)
                : fileName + ": number overflow parsing '" + problem.Number + "'";
    return false;
  }
  try {
    // Filled apart from the caller's object, which is assigned only after every check has passed;
    // on failure the caller's experiment stays as it was.
    CBatchExperiment e;
    ReadExperiment(root, baseDir, e);
    // Without a "name" the file's name serves: "my sweep.json" gives "my_sweep". The check is
    // repeated because this name did not go through ReadOptional; a file called "..json" has the
    // stem ".", for example.
    if (e.Name.empty()) e.Name = Safe(fs::path(fileName).stem().string());
    if (!IsBatchName(e.Name)) {
      error = fileName + ": the file's name makes the batch's name \"" + e.Name +
              "\", whose folder would be outside batches/; give the experiment a \"name\"";
      return false;
    }
    experiment = std::move(e);
    return true;
  } catch (const CFieldError& f) {
    error = f.Message(fileName);
  } catch (const std::exception& x) {
    // Exceptions from the JSON or filesystem library end here as well, so they too come back as
    // false with a message.
    error = fileName + ": " + x.what();
  }
  return false;
}

bool LoadExperimentFile(const std::string& path, CBatchExperiment& experiment, std::string& error) {
  std::string text;
  CReadProblem problem;
  if (!ReadRegularFile(path, kMaxExperimentBytes, text, problem)) {
    error = path + ": cannot read the experiment file";
    if (problem.Opened) error += ": " + problem.What;
    return false;
  }
  // Relative paths in the experiment count from its own folder, not from the current directory.
  // absolute comes first because a bare "sweep.json" has no parent path.
  const std::string dir = fs::absolute(fs::path(path)).parent_path().string();
  return LoadExperimentFromBuffer(text, path, dir, experiment, error);
}

// Expects e to have been loaded from sourcePath. The source is read again and only the keys that
// depend on its place or name are replaced; the others are carried over as they are.
bool FreezeExperiment(const std::string& sourcePath, const CBatchExperiment& e,
                      const std::string& dir, std::string& frozenPath, std::string& error) {
  json root;
  std::string text;
  CReadProblem readProblem;
  CJsonProblem jsonProblem;
  if (!ReadRegularFile(sourcePath, kMaxExperimentBytes, text, readProblem) ||
      !ReadJson(text, root, jsonProblem)) {
    error = sourcePath + ": cannot read the experiment file again";
    return false;
  }
  std::error_code ec;
  fs::create_directories(dir + "/worlds", ec);
  json worlds = json::array();
  for (std::size_t i = 0; i < e.Worlds.size(); ++i) {
    if (e.Worlds[i] == "default") {
      worlds.push_back("default");
      continue;
    }
    const std::string name = "worlds/" + fs::path(e.Worlds[i]).filename().string();
    fs::copy_file(e.Worlds[i], dir + "/" + name, fs::copy_options::overwrite_existing, ec);
    if (ec) {
      error = e.Worlds[i] + ": cannot copy the world file into " + dir + ": " + ec.message();
      return false;
    }
    // Relative to the copy's folder, which is where LoadExperimentFile will look: /data/maze.json
    // becomes worlds/maze.json.
    worlds.push_back(name);
  }
  const auto world = root.find("world");
  // Keeps the form of the source, a single value or a list. If the key was absent it stays absent,
  // which means "default" again on reading.
  if (world != root.end()) *world = world->is_array() ? worlds : worlds[0];
  root["plugin"] = e.Plugin;
  // Written even when the source has no "name": the copy is called experiment.json, and without
  // the key the batch would be named "experiment" when it is read back.
  root["name"] = e.Name;
  // Individual files by their absolute paths: the copy lies in another folder.
  if (!e.LoadAll.empty()) root["load_all"] = e.LoadAll;
  if (!e.LoadOne.empty()) root["load_one"] = e.LoadOne;
  frozenPath = dir + "/experiment.json";
  std::ofstream out(frozenPath, std::ios::trunc);
  out << root.dump(2) << "\n";
  // The stream buffers its output, so a full disk may show only at the flush; a file that could
  // not be opened fails here too.
  if (!out.flush()) {
    error = frozenPath + ": cannot write the experiment's copy";
    return false;
  }
  return true;
}

// Order of the result: worlds outermost, then value combinations, then seeds, then starts. The
// same experiment gives the same list and indices each time.
std::vector<CBatchRun> ExpandRuns(const CBatchExperiment& e) {
  std::vector<CBatchRun> runs;
  // Odometer over the parameters' and then the world parameters' values:
  // the last one turns fastest.
  std::vector<std::pair<std::string, const std::vector<std::string>*>> axes;
  // The axes point into e's own lists, which outlive the call. Params come first, so an axis
  // number below e.Params.size() marks a plug-in parameter and the rest are world parameters.
  for (const auto& p : e.Params) axes.emplace_back(p.first, &p.second);
  for (const auto& p : e.WorldParams) axes.emplace_back(p.first, &p.second);
  std::vector<std::size_t> at(axes.size(), 0);
  for (std::size_t w = 0; w < e.Worlds.size(); ++w) {
    std::fill(at.begin(), at.end(), 0);
    // The body runs before the odometer is turned, so an experiment without any parameters still
    // gets its one, empty combination.
    for (bool more = true; more;) {
      CBatchRun base;
      base.World = w;
      // The set's name mentions the world only when there are several. With one world and no
      // parameters it is empty, and the folder is just "seed=1".
      std::string set = e.Worlds.size() > 1 ? "world=" + e.WorldLabels[w] : "";
      for (std::size_t p = 0; p < axes.size(); ++p) {
        const std::string& value = (*axes[p].second)[at[p]];
        (p < e.Params.size() ? base.Params : base.WorldParams).emplace_back(axes[p].first, value);
        set += (set.empty() ? "" : "_") + Safe(axes[p].first) + "=" + Safe(value);
      }
      base.SetName = set;
      for (std::uint32_t seed : e.Seeds) {
        // Without starts this makes one pass with start = -1, which adds nothing to the folder
        // name; with Starts = 2 it passes 0 and 1.
        for (int start = e.Starts > 0 ? 0 : -1; start < e.Starts; ++start) {
          CBatchRun run = base;
          run.Index = runs.size();
          run.Seed = seed;
          run.Start = start;
          run.Folder = (set.empty() ? "" : set + "_") + "seed=" + std::to_string(seed) +
                       (start >= 0 ? "_start=" + std::to_string(start) : "");
          runs.push_back(std::move(run));
        }
      }
      more = false;
      // Turns the last axis and carries to the left. With lists of 2 and 3 values, {0, 2} becomes
      // {1, 0}; from {1, 2} both wrap to 0, more stays false and the loop ends after 6
      // combinations.
      for (std::size_t p = axes.size(); p-- > 0;) {
        if (++at[p] < axes[p].second->size()) {
          more = true;
          break;
        }
        at[p] = 0;
      }
    }
  }
  return runs;
}

// outDir must have the form ROOT/runs/FOLDER without a trailing slash: the two parent_path calls
// take /b/runs/seed=1 back to /b, where the run's own world file is looked up. A run on the plain
// default world gets no --world at all.
std::vector<std::string> RunArguments(const CBatchExperiment& e, const CBatchRun& run,
                                      const std::string& outDir) {
  std::vector<std::string> a = {"run", e.Plugin};
  if (run.OwnWorld())
    a.insert(a.end(),
             {"--world", RunWorldPath(fs::path(outDir).parent_path().parent_path().string(), run)});
  else if (e.Worlds[run.World] != "default")
    a.insert(a.end(), {"--world", e.Worlds[run.World]});
  const char* limit = e.Limit == EBatchLimit::Ticks     ? "--ticks"
                      : e.Limit == EBatchLimit::Seconds ? "--seconds"
                                                        : "--generations";
  a.insert(a.end(), {limit, e.LimitValue, "--seed", std::to_string(run.Seed), "--clock", e.Clock});
  for (const auto& [name, value] : run.Params) a.insert(a.end(), {"--param", name + "=" + value});
  if (e.TickMs > 0) a.insert(a.end(), {"--tick-ms", std::to_string(e.TickMs)});
  a.insert(a.end(), {"--trace-every", std::to_string(e.TraceEvery)});
  if (!e.LoadAll.empty()) a.insert(a.end(), {"--load-all", e.LoadAll});
  if (!e.LoadOne.empty()) a.insert(a.end(), {"--load-one", e.LoadOne});
  if (IsRobustnessBatch(e)) a.push_back("--trials");
  // Not quiet: its progress lines in its standard error tell the batch its rate.
  a.insert(a.end(), {"--out", outDir});
  return a;
}

// World parameters or starts make it one; load_all, load_one or trial_ticks alone do not.
bool IsRobustnessBatch(const CBatchExperiment& e) { return !e.WorldParams.empty() || e.Starts > 0; }

// An explicit trial_ticks wins. Otherwise a MaxRuntime with a single value counts, plus one tick:
// 800 gives 801. Failing both, the fixed figure gets the same extra tick, 1501.
int SurvivalTicks(const CBatchExperiment& e) {
  if (e.TrialTicks > 0) return e.TrialTicks;
  // The genetic plug-in ends a trial the tick after MaxRuntime control ticks.
  for (const auto& [name, values] : e.Params)
    if (name == "MaxRuntime" && values.size() == 1) return std::atoi(values[0].c_str()) + 1;
  return 1500 + 1;
}
