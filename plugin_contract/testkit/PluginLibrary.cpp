/*
 * Loads a plug-in with dlopen, looks up its one export and creates objects through it.
 */
#include <dlfcn.h>

#include "PluginKit.h"

CPluginLibrary::~CPluginLibrary() { Close(); }

bool CPluginLibrary::Open(const std::string& path) {
  Close();
  LibraryPath = path;
  dlerror();
  // RTLD_NOW makes unresolved symbols fail here rather than at a later call; RTLD_LOCAL keeps this
  // library's symbols from resolving those of libraries loaded later.
  Handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (Handle == nullptr) {
    const char* why = dlerror();
    LastError = "cannot load plug-in " + path + ": " + (why != nullptr ? why : "unknown error");
    return false;
  }
  dlerror();
  void* entry = dlsym(Handle, kTrivaneExportName);
  if (entry == nullptr) {
    const char* why = dlerror();
    LastError = "plug-in " + path + " does not export " + kTrivaneExportName + ": " +
                (why != nullptr ? why : "symbol is null");
    Close();
    LibraryPath = path;
    return false;
  }
  Entry = reinterpret_cast<GetTrivaneInterfaceFn>(entry);
  LastError.clear();
  return true;
}

bool CPluginLibrary::Close() {
  // The handle is dropped even if dlclose fails, so a second Close returns true.
  const bool closed = Handle == nullptr || dlclose(Handle) == 0;
  Handle = nullptr;
  Entry = nullptr;
  return closed;
}

TrivaneInterface* CPluginLibrary::Create() const { return Entry != nullptr ? Entry() : nullptr; }

void* CPluginLibrary::Find(const char* name) const {
  return Handle != nullptr ? dlsym(Handle, name) : nullptr;
}

bool CPluginLibrary::IsLoaded(const std::string& path) {
  // RTLD_NOLOAD loads nothing, but a hit still adds a reference, which the dlclose below gives
  // back.
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (handle == nullptr) return false;
  dlclose(handle);
  return true;
}
