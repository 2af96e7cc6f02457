// The library's one export: a new, independent simulated Khepera per call.
#include <new>

#include "KheperaSimulator.h"

TRIVANE_EXPORT TrivaneInterface* GetTrivaneInterface() {
  return new (std::nothrow) CKheperaSimulator;
}
