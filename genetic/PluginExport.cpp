// The plug-in library's one export.
#include <new>

#include "GeneticRobot.h"

TRIVANE_EXPORT TrivaneInterface* GetTrivaneInterface() {
  return new (std::nothrow) CGeneticRobot();
}
