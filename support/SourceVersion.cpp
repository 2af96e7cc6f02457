#include "SourceVersion.h"

// Defined in the file the build generates (cmake/Revision.cmake).
extern const char* const kSourceRevision;

const char* ProgramVersion() { return TRIVANE_VERSION; }
const char* SourceRevision() { return kSourceRevision; }
