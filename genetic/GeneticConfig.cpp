#include "GeneticConfig.h"

#include <new>
#include <utility>

#include "GeneticRobot.h"
#include "PopulationFiles.h"

void ApplyGeneticParameters(CGeneticRobot& robot, const std::vector<CParameterSetting>& settings) {
  CPopulation& p = robot.Population;
  for (const CParameterSetting& s : settings) {
    // Drops the fraction, so 2.9 counts as 2; the three rates use s.Value itself instead.
    const int count = static_cast<int>(s.Value);
    if (s.Name == "CrossoverRate") p.CrossoverRate = s.Value;
    if (s.Name == "CrossoverMutationsRate") p.CrossoverMutationsRate = s.Value;
    if (s.Name == "MutationsRate") p.MutationsRate = s.Value;
    if (s.Name == "Individuals") p.Individuals = count;
    if (s.Name == "Runs") p.Runs = count;
    if (s.Name == "MaxRuntime") p.MaxRuntime = count;
    if (s.Name == "MaxAge") p.MaxAge = count;
    if (s.Name == "PingOnGeneration") robot.PingOnGeneration = count == 1;
  }
  // Called once after the loop, so when a name occurs twice only its last value sets the size.
  p.ApplySize();
}

namespace {

// The parameters and individual files of config applied to a new robot.
void Configure(CGeneticRobot& robot, const CPluginConfig& config, CUsedVariables& used) {
  std::vector<CParameterSetting> settings;
  std::string message;
  if (config.ParamsGiven && ParseParameterList(config.Params, settings, message)) {
    ApplyGeneticParameters(robot, settings);
    used.Add(kParamsVariable);
  }
  if (LoadIndividuals(robot, config)) {
    if (!config.LoadAll.empty()) used.Add(kLoadAllVariable);
    if (!config.LoadOne.empty()) used.Add(kLoadOneVariable);
  } else {
    // The host tells a file it could not read from an option it ignores.
    const char* reason = "a file it loads holds one gene per line for each gene of its network";
    if (!config.LoadAll.empty()) RefuseConfig(kLoadAllVariable, reason);
    if (!config.LoadOne.empty()) RefuseConfig(kLoadOneVariable, reason);
  }
  if (!config.SaveBest.empty()) {
    robot.SaveBestOnRelease = FolderFile(config.Folder, config.SaveBest);
    used.Add(kSaveBestVariable);
  }
  // Every file it writes or reads by a relative name is in its folder.
  NoteFolder(config, used);
}

}  // namespace

CGeneticRobot* CreateConfiguredRobot(const CPluginConfig& config, CUsedVariables& used) {
  std::unique_ptr<CClock> clock = MakeConfiguredClock(config);
  CGeneticRobot* robot =
      CGeneticRobot::Create(clock ? *clock : CClock::System(), config.Seed, config.Folder);
  if (robot == nullptr) return nullptr;
  robot->OwnedClock = std::move(clock);
  NoteSeedAndClock(config, robot->OwnedClock.get(), used);
  try {
    Configure(*robot, config, used);
  } catch (const std::bad_alloc&) {
    // No exception leaves the plug-in: without memory there is no object.
    delete robot;
    return nullptr;
  }
  return robot;
}

bool LoadIndividuals(CGeneticRobot& robot, const CPluginConfig& config) {
  CRobotPopulation& p = robot.Population;
  if (!config.LoadAll.empty()) {
    // Only a complete load is copied into the other members.
    if (!LoadIntoLastIndividual(p, FolderFile(config.Folder, config.LoadAll))) return false;
    CopyLastIntoAll(p);
  }
  if (!config.LoadOne.empty() &&
      !LoadIntoLastIndividual(p, FolderFile(config.Folder, config.LoadOne)))
    return false;
  // The run under way starts again with the genes now stored.
  if (CRobotIndividual* current = p.RobotMember(p.Current)) current->BeginRun();
  return true;
}
