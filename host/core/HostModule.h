// Parts of trivane-sim that live in modules of their own (the pictures, the
// windows), so that the program links no Qt and a headless run pays for it
// only when it draws. A module is found like the plug-ins, beside the
// executable: in the first of ProgramLibraryFolders() that exists
// (<exe dir>/../lib/trivane/ in the build tree and, with the default
// folders, installed). Once loaded it stays loaded for the rest of the
// process. A build without Qt (TRIVANE_GUI off) has no modules.
#pragma once

#include <string>

// Whether this build made the modules: false when it was configured
// without the windows and pictures (TRIVANE_GUI off).
bool HostModulesBuilt();

// The folder the program's modules are looked for in.
std::string HostModuleFolder();

// The address of `symbol` in the module file `file` (e.g.
// "trivane-pictures.so") in HostModuleFolder(), loading it the first time;
// null with a message naming the one cause (not in this build, no such file,
// a library that does not load, a missing symbol).
void* HostModuleSymbol(const std::string& file, const char* symbol, std::string& error);
