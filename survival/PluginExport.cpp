// The library's one export: a new survival plug-in object per call,
// configured by the host's TRIVANE_* variables when it set any.
#include "SurvivalPlugin.h"
#include "SurvivalRegistry.h"
#include "TrivaneInterface.h"

TRIVANE_EXPORT TrivaneInterface* GetTrivaneInterface() {
  const CPluginConfig config = ReadPluginConfig();
  CUsedVariables used;
  CSurvivalPlugin* object = CSurvivalRegistry::Instance().Create(config, used);
  AcknowledgeConfig(config, used);
  return object;
}
