// The plug-in library's one export.
#include "GeneticRobot.h"

TRIVANE_EXPORT TrivaneInterface* GetTrivaneInterface() { return CGeneticRobot::Create(); }
