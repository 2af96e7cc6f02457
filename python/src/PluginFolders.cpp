/*
 * Derives the plug-in folders from the place of the library that holds this code, as the dynamic
 * linker reports it.
 */
#include "PluginFolders.h"

#include <dlfcn.h>
#include <limits.h>
#include <stdlib.h>

namespace {

std::string ModuleDir() {
  const std::string file = ModuleFile();
  const std::size_t slash = file.rfind('/');
  return slash == std::string::npos ? "." : file.substr(0, slash);
}

std::string Normal(const std::string& path) {
  char buffer[PATH_MAX];
  // realpath fails for a path that does not exist; the path then comes back as it was given.
  return ::realpath(path.c_str(), buffer) ? std::string(buffer) : path;
}

}  // namespace

std::string ModuleFile() {
  Dl_info info{};
  if (::dladdr(reinterpret_cast<void*>(&ModulePluginFolders), &info) == 0 || !info.dli_fname)
    return {};
  return Normal(info.dli_fname);
}

std::vector<std::string> ModulePluginFolders() {
  const std::string dir = ModuleDir();
  return {Normal(dir + "/" + TRIVANE_BUILT_PLUGINS), Normal(dir + "/" + TRIVANE_INSTALLED_PLUGINS)};
}
