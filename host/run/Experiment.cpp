#include "Experiment.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

int ParseExperimentOption(const std::vector<std::string>& args, std::size_t& i,
                          CExperimentOptions& o, std::string& error) {
  const std::string& arg = args[i];
  std::string* path = arg == "--load-one"    ? &o.LoadOne
                      : arg == "--load-all"  ? &o.LoadAll
                      : arg == "--save-best" ? &o.SaveBest
                                             : nullptr;
  const bool ours = path != nullptr || arg == "--seed" || arg == "--clock" || arg == "--param";
  if (!ours) return 0;
  if (i + 1 >= args.size()) {
    error = arg + " needs a value";
    return -1;
  }
  const std::string& v = args[++i];
  if (path != nullptr) {
    if (v.empty()) return error = arg + " needs a file name", -1;
    *path = v;
  } else if (arg == "--seed") {
    if (!ParseSeedText(v, o.Seed))
      return error = "--seed needs a whole number from 0 to 4294967295, not \"" + v + "\"", -1;
    o.SeedGiven = true;
  } else if (arg == "--clock") {
    if (!ParseClockText(v, o.Clock))
      return error = "--clock needs simulated, simulated:EPOCH (whole seconds from 1 to " +
                     std::to_string(kLastClockEpoch) + ") or wall, not \"" + v + "\"",
             -1;
    o.ClockGiven = true;
  } else {
    o.Params.push_back(v);
  }
  return 1;
}

namespace {

std::string Absolute(const std::string& path) {
  std::error_code ec;
  const std::filesystem::path p = std::filesystem::absolute(path, ec);
  return ec ? path : p.lexically_normal().string();
}

bool CheckReadable(const std::string& option, const std::string& path, std::string& error) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    error = path + ": cannot read the individual file (" + option + "): " + std::strerror(errno);
    return false;
  }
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

std::string RobotSaveBestPath(const std::string& path, std::size_t robot) {
  if (robot == 0) return path;
  const std::filesystem::path p(path);
  return (p.parent_path() /
          (p.stem().string() + "-" + std::to_string(robot) + p.extension().string()))
      .string();
}

bool CExperimentOptions::Any() const {
  return SeedGiven || ClockGiven || !Params.empty() || !LoadOne.empty() || !LoadAll.empty() ||
         !SaveBest.empty();
}

bool CheckExperiment(const CExperimentOptions& options, CExperiment& e, std::string& error) {
  e = CExperiment();
  e.Options = options;
  for (const std::string& assignment : options.Params) {
    CParameterSetting setting;
    if (!CheckParameterAssignment(assignment, setting, error)) return false;
    e.Params.push_back(setting);
  }
  if (!options.LoadOne.empty() && !CheckReadable("--load-one", options.LoadOne, error))
    return false;
  if (!options.LoadAll.empty() && !CheckReadable("--load-all", options.LoadAll, error))
    return false;
  for (std::string* path : {&e.Options.LoadOne, &e.Options.LoadAll, &e.Options.SaveBest})
    if (!path->empty()) *path = Absolute(*path);
  if (options.ClockGiven)
    e.Clock = options.Clock;
  else if (options.SeedGiven)
    e.Clock = {EClockKind::Simulated, kDefaultClockEpoch};
  return true;
}

CVariableList CExperiment::Variables(std::size_t robot) const {
  CVariableList v;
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

bool AnyTookUp(const std::vector<std::vector<std::string>>& ignoredByRobot,
               const std::string& variable) {
  for (const std::vector<std::string>& ignored : ignoredByRobot)
    if (std::find(ignored.begin(), ignored.end(), variable) == ignored.end()) return true;
  return false;
}

}  // namespace

bool ReviewIgnored(const CExperiment& e, std::size_t robot, const std::string& name,
                   const std::vector<std::vector<std::string>>& ignoredByRobot, std::string& note,
                   std::string& error) {
  std::vector<std::string> worth;
  for (const std::string& variable : ignoredByRobot[robot]) {
    // A request for a log only the plug-ins without one of their own take up.
    if (variable == kGenerationLogVariable) continue;
    const bool load = variable == kLoadOneVariable || variable == kLoadAllVariable;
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
