// The plug-in library's one export: a new object, configured by the host's
// TRIVANE_* variables when it set any.
#include "GeneticConfig.h"
#include "GeneticRobot.h"

TRIVANE_EXPORT TrivaneInterface* GetTrivaneInterface() {
  const CPluginConfig config = ReadPluginConfig();
  CUsedVariables used;
  CGeneticRobot* robot = CreateConfiguredRobot(config, used);
  AcknowledgeConfig(config, used);
  return robot;
}
