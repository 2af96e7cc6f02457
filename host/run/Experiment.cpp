/*
 * Turns experiment options from the command line into settings for each robot's plug-in, and
 * afterwards judges which settings were ignored. The option table's takers fill a
 * CExperimentOptions, CheckExperiment validates it into a CExperiment, and Variables renders that
 * as name and text pairs for one robot. ReviewIgnored comes last and needs the ignored names of
 * the whole group, since an ignored load file is an error only when no robot took it up.
 */
#include "Experiment.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "Paths.h"

// The takers hold references into `o`, so `o` must outlive every use of the table. A taker returns
// an empty string when it accepts the value and the message to show when it doesn't.
void AddExperimentOptions(COptionTable& table, CExperimentOptions& o) {
  auto file = [](const std::string& name, std::string& path) -> COptionTable::Taker {
    return [name, &path](const std::string& v) {
      if (v.empty()) return name + " needs a file name";
      path = v;
      return std::string();
    };
  };
  table
      .Value(
          "--seed",
          [&o](const std::string& v) {
            if (!ParseSeedText(v, o.Seed))
              return "--seed needs a whole number from 0 to 4294967295, not \"" + v + "\"";
            o.SeedGiven = true;
            return std::string();
          },
          "  --seed N          robot i's plug-in generator starts from N + i (N from 0 to\n"
          "                    4294967295); with a seed the clock is simulated unless\n"
          "                    --clock wall is given, so the run repeats bit for bit\n")
      .Value(
          "--clock",
          [&o](const std::string& v) {
            if (!ParseClockText(v, o.Clock))
              return "--clock needs simulated, simulated:EPOCH (whole seconds from 1 to " +
                     std::to_string(kLastClockEpoch) + ") or wall, not \"" + v + "\"";
            o.ClockGiven = true;
            return std::string();
          },
          "  --clock simulated[:EPOCH] | wall\n"
          "                    the plug-ins' wall clock: one that starts at EPOCH (seconds\n"
          "                    since 1970, default 946684800, 2000-01-01 UTC) and advances\n"
          "                    with each tick's milliseconds, or the real one\n")
      .Value(
          "--param", [&o](const std::string& v) { return o.Params.push_back(v), std::string(); },
          "  --param NAME=VALUE  a genetic plug-in parameter, repeatable: CrossoverRate,\n"
          "                    CrossoverMutationsRate, MutationsRate (0 to 1), Individuals,\n"
          "                    Runs, MaxRuntime, MaxAge (1 or more), PingOnGeneration (0, 1)\n")
      .Value("--load-one", file("--load-one", o.LoadOne),
             "  --load-one FILE   load an individual file into the last member before the\n"
             "                    first tick, as the panel's \"Load in one Individual\"\n")
      .Value("--load-all", file("--load-all", o.LoadAll),
             "  --load-all FILE   load an individual file into every member before the\n"
             "                    first tick, as the panel's \"Load in All Individuals\"\n")
      .Value("--save-best", file("--save-best", o.SaveBest),
             "  --save-best FILE  at the end, write the best member's individual file, as\n"
             "                    the panel's \"Save Best Individual\"\n");
}

namespace {

bool CheckReadable(const std::string& option, const std::string& path, std::string& error) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    error = path + ": cannot read the individual file (" + option + "): " + std::strerror(errno);
    return false;
  }
  // Checked before opening, because opening a named pipe for reading would block until a writer
  // appears. stat follows symbolic links, so a link to a regular file passes.
  if (!S_ISREG(st.st_mode)) {
    error = path + ": cannot read the individual file (" + option + "): not a regular file";
    return false;
  }
  std::FILE* f = std::fopen(path.c_str(), "r");
  if (f == nullptr) {
    error = path + ": cannot read the individual file (" + option + "): " + std::strerror(errno);
    return false;
  }
  std::fclose(f);
  return true;
}

}  // namespace

// Robot 0 keeps the path as given and the others get their number before the last extension, so
// the robots don't overwrite one file: "out/best.txt" becomes "out/best-2.txt" for robot 2, and
// "best" becomes "best-2".
std::string RobotSaveBestPath(const std::string& path, std::size_t robot) {
  if (robot == 0) return path;
  const std::filesystem::path p(path);
  return (p.parent_path() /
          (p.stem().string() + "-" + std::to_string(robot) + p.extension().string()))
      .string();
}

// Seed and clock count by their flags, not their values, so an explicit "--seed 0" is still seen
// as given.
bool CExperimentOptions::Any() const {
  return SeedGiven || ClockGiven || !Params.empty() || !LoadOne.empty() || !LoadAll.empty() ||
         !SaveBest.empty();
}

namespace {

// NAME=VALUE for a plug-in to check: a name, and neither part holding the
// list's separator.
bool SplitAssignment(const std::string& assignment, CParameterSetting& setting,
                     std::string& error) {
  const std::size_t eq = assignment.find('=');
  // The first '=' splits, so "A=b=c" gives the name A and the text "b=c". An empty value as in
  // "A=" passes here, an empty name doesn't.
  if (eq == std::string::npos || eq == 0 || assignment.find(';') != std::string::npos) {
    error = "\"" + assignment + "\" is not NAME=VALUE";
    return false;
  }
  setting.Name = assignment.substr(0, eq);
  setting.Text = assignment.substr(eq + 1);
  // The number counts only when strtod consumes the whole text: "0.5" gives 0.5, while "0.5x" and
  // an empty text give 0.0. That isn't an error here, as Text still carries what was typed.
  char* end = nullptr;
  setting.Value = std::strtod(setting.Text.c_str(), &end);
  if (end == setting.Text.c_str() || *end != '\0') setting.Value = 0.0;
  return true;
}

}  // namespace

bool CheckExperiment(const CExperimentOptions& options, CExperiment& e, std::string& error,
                     bool hostRules) {
  // `options` must not be `e.Options`, which this reset would wipe before the copy. On a false
  // return `e` stays partly filled.
  e = CExperiment();
  e.Options = options;
  for (const std::string& assignment : options.Params) {
    CParameterSetting setting;
    if (!(hostRules ? CheckParameterAssignment(assignment, setting, error)
                    : SplitAssignment(assignment, setting, error)))
      return false;
    e.Params.push_back(setting);
  }
  if (!options.LoadOne.empty() && !CheckReadable("--load-one", options.LoadOne, error))
    return false;
  if (!options.LoadAll.empty() && !CheckReadable("--load-all", options.LoadAll, error))
    return false;
  // Done after the checks, so their messages quote the paths as typed. Only the copy in `e`
  // changes, and empty paths stay empty because empty means not given.
  for (std::string* path : {&e.Options.LoadOne, &e.Options.LoadAll, &e.Options.SaveBest})
    if (!path->empty()) *path = Absolute(*path);
  // An explicit clock wins over the one a seed implies. With neither, `e.Clock` keeps the default
  // from CExperiment.
  if (options.ClockGiven)
    e.Clock = options.Clock;
  else if (options.SeedGiven)
    e.Clock = {EClockKind::Simulated, kDefaultClockEpoch};
  return true;
}

CVariableList CExperiment::Variables(std::size_t robot) const {
  CVariableList v;
  // The sum is cut to 32 bits, so it wraps: seed 4294967295 gives robot 1 the value 0.
  if (Options.SeedGiven)
    v.emplace_back(kSeedVariable, std::to_string(static_cast<std::uint32_t>(Options.Seed + robot)));
  if (Clock.Kind != EClockKind::System) v.emplace_back(kClockVariable, ClockText(Clock));
  if (!Params.empty()) v.emplace_back(kParamsVariable, FormatParameterList(Params));
  if (!Options.LoadOne.empty()) v.emplace_back(kLoadOneVariable, Options.LoadOne);
  if (!Options.LoadAll.empty()) v.emplace_back(kLoadAllVariable, Options.LoadAll);
  if (!Options.SaveBest.empty())
    v.emplace_back(kSaveBestVariable, RobotSaveBestPath(Options.SaveBest, robot));
  if (GenerationLog) v.emplace_back(kGenerationLogVariable, "1");
  return v;
}

namespace {

// A robot counts as having taken the variable up when its ignored list lacks it, so a robot with
// an empty list took up everything.
bool AnyTookUp(const std::vector<std::vector<std::string>>& ignoredByRobot,
               const std::string& variable) {
  for (const std::vector<std::string>& ignored : ignoredByRobot)
    if (std::find(ignored.begin(), ignored.end(), variable) == ignored.end()) return true;
  return false;
}

}  // namespace

// `robot` must be an index into `ignoredByRobot`. On a false return `note` keeps its old text.
bool ReviewIgnored(const CExperiment& e, std::size_t robot, const std::string& name,
                   const std::vector<std::vector<std::string>>& ignoredByRobot, std::string& note,
                   std::string& error) {
  std::vector<std::string> worth;
  for (const std::string& variable : ignoredByRobot[robot]) {
    // A request for a log only the plug-ins without one of their own take up.
    if (variable == kGenerationLogVariable) continue;
    const bool load = variable == kLoadOneVariable || variable == kLoadAllVariable;
    // If robot 0 ignored the file and robot 1 didn't, robot 0 only gets a note; if both ignored
    // it, the call fails.
    if (load && !AnyTookUp(ignoredByRobot, variable)) {
      const std::string& file =
          variable == kLoadOneVariable ? e.Options.LoadOne : e.Options.LoadAll;
      error = file + ": robot " + std::to_string(robot) + "'s plug-in (" + name +
              ") did not load the individual file: a file it loads holds one gene per line for "
              "each gene of its network";
      return false;
    }
    worth.push_back(variable);
  }
  note.clear();
  if (!worth.empty())
    note = "note: robot " + std::to_string(robot) + "'s plug-in (" + name + ") ignored " +
           JoinNames(worth);
  return true;
}
