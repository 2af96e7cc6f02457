// The library's one export: a new, independent simulated Khepera per call.
#include "KheperaSimulator.h"

TRIVANE_EXPORT TrivaneInterface* GetTrivaneInterface() { return CKheperaSimulator::Create(); }
