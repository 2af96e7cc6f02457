/*
 * Finds a module file in a folder relative to the executable, loads it and looks up one symbol,
 * with each failure given its own message.
 */
#include "HostModule.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <climits>
#include <cstdlib>

#include "PluginLoader.h"

std::string HostModuleFolder() {
  const std::string folder = ExecutableDir() + "/../lib/trivane";
  char buffer[PATH_MAX];
  // realpath fails when the folder is absent; the unresolved path then still serves for the error
  // message.
  return ::realpath(folder.c_str(), buffer) ? std::string(buffer) : folder;
}

void* HostModuleSymbol(const std::string& file, const char* symbol, std::string& error) {
  const std::string path = HostModuleFolder() + "/" + file;
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
    error = path + ": no such file (a part of trivane-sim that belongs beside it)";
    return nullptr;
  }
  ::dlerror();
  // RTLD_NOW makes unresolved functions fail here rather than at a later call.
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
