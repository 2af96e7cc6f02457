// The library's one export: a new survival plug-in object per call.
#include "SurvivalPlugin.h"
#include "SurvivalRegistry.h"
#include "TrivaneInterface.h"

TRIVANE_EXPORT TrivaneInterface* GetTrivaneInterface() {
  return CSurvivalRegistry::Instance().Create();
}
