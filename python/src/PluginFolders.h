// Where the module looks for plug-ins by short name: beside itself, in the
// build tree's plugins/ or the installed lib/trivane/plugins/.
#pragma once

#include <string>
#include <vector>

std::vector<std::string> ModulePluginFolders();

// The module's own library file (it is a plug-in too: see PyRun.h).
std::string ModuleFile();
