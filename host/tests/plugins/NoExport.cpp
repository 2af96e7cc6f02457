// A library that is not a plug-in: it exports something, but not the entry.
#include "TrivaneInterface.h"

TRIVANE_EXPORT int NotTheEntry() { return 42; }
