// The library's one export: a new, independent simulated Khepera per call.
// It draws no random numbers and reads no clock, so of the host's TRIVANE_*
// variables it takes up none, and says so.
#include "KheperaSimulator.h"
#include "PluginConfig.h"

TRIVANE_EXPORT TrivaneInterface* GetTrivaneInterface() {
  AcknowledgeConfig(ReadPluginConfig(), {});
  return CKheperaSimulator::Create();
}
