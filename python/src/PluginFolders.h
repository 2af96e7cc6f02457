// Where the module looks for plug-ins by short name: beside itself, in the
// build tree's plugins/ or the installed lib/trivane/plugins/.
#pragma once

#include <string>
#include <vector>

std::vector<std::string> ModulePluginFolders();
