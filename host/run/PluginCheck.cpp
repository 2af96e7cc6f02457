/*
 * Asks the plug-ins themselves what they make of an experiment, by creating each robot's object
 * once and reading back what was ignored and refused. The options are checked first, and objects
 * are created only when parameters or individual files were asked for. Probe then fills one record
 * per robot, in robot order, and the review functions only read those records. The first problem
 * found becomes the single error message, a plug-in's own refusal coming before the finding that
 * nobody takes an option.
 */
#include "PluginCheck.h"

#include <algorithm>
#include <filesystem>
#include <utility>

#include "PluginLoader.h"
#include "WorkingDirectory.h"

namespace {

// What one robot's object made of its variables.
struct CProbe {
  std::string Name;  // the plug-in's GetName
  std::vector<std::string> Ignored;
  std::vector<std::pair<std::string, std::string>> Refused;  // name, reason

  // Absence from the ignored list counts as taken, so callers ask only about an option that was
  // given.
  bool Took(const char* variable) const {
    return std::find(Ignored.begin(), Ignored.end(), variable) == Ignored.end();
  }
  // Null means not refused. The pointer leads into Refused, so it holds only while the probe stays
  // unchanged.
  const std::string* Reason(const std::string& name) const {
    for (const auto& r : Refused)
      if (r.first == name) return &r.second;
    return nullptr;
  }
};

bool Probe(CSession& s, const CExperiment& e, std::vector<CProbe>& probes, std::string& error) {
  CWorkingDirectory here;
  if (!here.EnterScratch("trivane-check")) {
    error = "cannot make a scratch folder to ask the plug-ins what they take";
    return false;
  }
  // Read after entering the folder, so the save paths built from it are absolute.
  const std::string scratch = std::filesystem::current_path().string();
  for (std::size_t i = 0; i < s.World.Robots.size(); ++i) {
    CVariableList variables = e.Variables(i);
    // A plug-in saves its best individual when it is released: here, not where the run will.
    for (auto& v : variables)
      if (v.first == kSaveBestVariable) v.second = scratch + "/best-" + std::to_string(i) + ".csv";
    CProbe probe;
    // Declared outside the block below because the object must outlive the environment, which is
    // needed only around the creation. Both lists are copied out before the environment goes.
    CPluginObject object;
    {
      CPluginEnvironment environment(variables);
      object = s.Modules.Create(s.PluginPaths[i], error);
      probe.Ignored = environment.Ignored();
      probe.Refused = environment.Refused();
    }
    if (!object) return false;
    const char* name = object->GetName();
    // The name is copied before the object is released, since its text may belong to the plug-in.
    probe.Name = name != nullptr ? name : "";
    // Released while the scratch folder is still current, and before the next robot's object is
    // created.
    object.reset();
    probes.push_back(std::move(probe));
  }
  return true;
}

std::string Robot(const std::vector<CProbe>& probes, std::size_t i) {
  return "robot " + std::to_string(i) + "'s plug-in (" + probes[i].Name + ")";
}

bool NoneTook(const std::vector<CProbe>& probes, const char* variable) {
  return std::none_of(probes.begin(), probes.end(),
                      [variable](const CProbe& p) { return p.Took(variable); });
}

// A parameter some robot's plug-in refused, with its reason.
bool ReviewParameters(const CExperiment& e, const std::vector<CProbe>& probes,
                      const COptionNames& names, std::string& error) {
  if (e.Params.empty()) return true;
  for (const CParameterSetting& p : e.Params)
    for (std::size_t i = 0; i < probes.size(); ++i)
      if (const std::string* reason = probes[i].Reason(p.Name)) {
        error = names.Param + p.Name + "=" + p.Text + ": " + Robot(probes, i) +
                " refused it: " + *reason;
        return false;
      }
  // One plug-in that takes parameters is enough: with two robots, a single taker lets the option
  // pass. All parameters travel in one variable, so the first one stands for them in the message.
  if (NoneTook(probes, kParamsVariable)) {
    const CParameterSetting& p = e.Params.front();
    error = names.Param + p.Name + "=" + p.Text + ": " + Robot(probes, 0) +
            " takes no parameters, so the option would change nothing";
    return false;
  }
  return true;
}

// A file to load that a plug-in refused, or that no plug-in loads.
bool ReviewLoad(const char* variable, const std::string& file, const std::string& option,
                const std::vector<CProbe>& probes, std::string& error) {
  if (file.empty()) return true;
  // Refusals of files are looked up by the variable's name, those of parameters by the parameter's
  // own name.
  for (std::size_t i = 0; i < probes.size(); ++i)
    if (const std::string* reason = probes[i].Reason(variable)) {
      error = file + ": " + Robot(probes, i) + " did not load the individual file: " + *reason;
      return false;
    }
  if (NoneTook(probes, variable)) {
    error = option + ": " + Robot(probes, 0) +
            " loads no individual files, so the option would change nothing";
    return false;
  }
  return true;
}

}  // namespace

bool HostChecksParameters(const CSession& s) {
  // Only the file name is compared, so the folder a plug-in sits in does not matter. One match
  // puts all the parameters under the host's rules.
  const std::string genetic = PluginFileForShortName("genetic");
  return std::any_of(s.PluginPaths.begin(), s.PluginPaths.end(), [&](const std::string& path) {
    return std::filesystem::path(path).filename() == genetic;
  });
}

bool CheckSessionExperiment(const CExperimentOptions& options, CSession& s, CExperiment& e,
                            std::string& error, const COptionNames& names) {
  if (!CheckExperiment(options, e, error, HostChecksParameters(s))) return false;
  // From here on the checked copy is read, whose paths are absolute, not the options as given.
  const CExperimentOptions& o = e.Options;
  if (e.Params.empty() && o.LoadOne.empty() && o.LoadAll.empty() && o.SaveBest.empty()) return true;
  std::vector<CProbe> probes;
  if (!Probe(s, e, probes, error)) return false;
  if (!ReviewParameters(e, probes, names, error) ||
      !ReviewLoad(kLoadAllVariable, o.LoadAll, names.LoadAll, probes, error) ||
      !ReviewLoad(kLoadOneVariable, o.LoadOne, names.LoadOne, probes, error))
    return false;
  // Saving has no refusal to look for, only the case where every robot ignores it.
  if (!o.SaveBest.empty() && NoneTook(probes, kSaveBestVariable)) {
    error = names.SaveBest + ": " + Robot(probes, 0) +
            " saves no individual files, so the option would change nothing";
    return false;
  }
  return true;
}
