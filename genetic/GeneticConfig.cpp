#include "GeneticConfig.h"

#include <new>
#include <utility>

#include "GeneticRobot.h"
#include "PopulationFiles.h"

void ApplyGeneticParameters(CGeneticRobot& robot, const std::vector<CParameterSetting>& settings) {
  CPopulation& p = robot.Population;
  for (const CParameterSetting& s : settings) {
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
  p.ApplySize();
}

CGeneticRobot* CreateConfiguredRobot(const CPluginConfig& config, std::vector<const char*>& used) {
  std::unique_ptr<CClock> clock = MakeConfiguredClock(config);
  CGeneticRobot* robot = CGeneticRobot::Create(clock ? *clock : CClock::System(), config.Seed);
  if (robot == nullptr) return nullptr;
  robot->OwnedClock = std::move(clock);
  if (config.SeedGiven) used.push_back(kSeedVariable);
  if (robot->OwnedClock != nullptr || config.Clock.Kind == EClockKind::Wall)
    used.push_back(kClockVariable);
  std::vector<CParameterSetting> settings;
  std::string message;
  if (config.ParamsGiven && ParseParameterList(config.Params, settings, message)) {
    ApplyGeneticParameters(*robot, settings);
    used.push_back(kParamsVariable);
  }
  if (LoadIndividuals(*robot, config)) {
    if (!config.LoadAll.empty()) used.push_back(kLoadAllVariable);
    if (!config.LoadOne.empty()) used.push_back(kLoadOneVariable);
  }
  if (!config.SaveBest.empty()) {
    robot->SaveBestOnRelease = config.SaveBest;
    used.push_back(kSaveBestVariable);
  }
  return robot;
}

bool LoadIndividuals(CGeneticRobot& robot, const CPluginConfig& config) {
  CRobotPopulation& p = robot.Population;
  if (!config.LoadAll.empty()) {
    // Only a complete load is copied into the other members.
    if (!LoadIntoLastIndividual(p, config.LoadAll)) return false;
    CopyLastIntoAll(p);
  }
  if (!config.LoadOne.empty() && !LoadIntoLastIndividual(p, config.LoadOne)) return false;
  // The run under way starts again with the genes now stored.
  if (CRobotIndividual* current = p.RobotMember(p.Current)) current->BeginRun();
  return true;
}
