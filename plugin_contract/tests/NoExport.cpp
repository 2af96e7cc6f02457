// A library that loads but lacks the plug-in export.
#include "TrivaneInterface.h"

TRIVANE_EXPORT int NotThePluginEntry() { return 42; }
