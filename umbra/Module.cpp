// The library's one export: a new, independent simulated Khepera per call.
// It draws no random numbers, reads no clock and writes no files, so of the
// host's TRIVANE_* variables it takes up only TRIVANE_FOLDER (it needs no
// current directory), and says so.
#include "KheperaSimulator.h"
#include "PluginConfig.h"

TRIVANE_EXPORT TrivaneInterface* GetTrivaneInterface() {
  const CPluginConfig config = ReadPluginConfig();
  CUsedVariables used;
  NoteFolder(config, used);
  AcknowledgeConfig(config, used);
  return CKheperaSimulator::Create();
}
