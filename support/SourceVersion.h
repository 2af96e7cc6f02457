// The program's version and the source revision it was built from (git's
// description of the tree, "-dirty" with uncommitted changes), as run.json
// records them and --version prints them.
#pragma once

const char* ProgramVersion();
const char* SourceRevision();
