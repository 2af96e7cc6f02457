/*
 * Resolves a name in a module file to an address by checking in turn the build switch, the file,
 * the library and the export; the first failure fills error and yields null.
 */
#include "HostModule.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <vector>

#include "PluginLoader.h"

bool HostModulesBuilt() { return TRIVANE_GUI != 0; }

std::string HostModuleFolder() {
  const std::vector<std::string> folders = ProgramLibraryFolders();
  for (const std::string& folder : folders) {
    struct stat st {};
    if (::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return folder;
  }
  // With no folder present the first candidate still comes back, so the caller's message can name
  // a path; the list must not be empty.
  return folders.front();
}

void* HostModuleSymbol(const std::string& file, const char* symbol, std::string& error) {
  if (!HostModulesBuilt()) {
    error = file +
            ": not part of this build (configured with TRIVANE_GUI=OFF: no windows, no pictures)";
    return nullptr;
  }
  const std::string path = HostModuleFolder() + "/" + file;
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
    error = path + ": no such file (a part of trivane-sim that belongs beside it)";
    return nullptr;
  }
  ::dlerror();
  // The handle is not kept: loading the same file again yields the library already mapped.
  void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  if (!handle) {
    const char* why = ::dlerror();
    error = path + ": cannot load the library: " + (why ? why : "(no reason given)");
    return nullptr;
  }
  ::dlerror();
  void* address = ::dlsym(handle, symbol);
  if (!address) error = path + ": not trivane-sim's module: it has no " + symbol + " export";
  return address;
}
