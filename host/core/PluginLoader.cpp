/*
 * Turns a plug-in's name into a file, loads that library and makes objects from it. ResolvePlugin
 * yields the path that CPluginModules uses as its key, comparing plain text, so two spellings of
 * one file would count as two libraries. A module is opened once and its entry point then called
 * for each object. Failures come back as false or null with the cause in `error`.
 */
#include "PluginLoader.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>

#include "Paths.h"

namespace {

bool IsFile(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// A std::string built from a null pointer is undefined behaviour, so text from dlerror or a
// plug-in passes through here first.
const char* OrEmpty(const char* s) { return s ? s : "(null)"; }

}  // namespace

std::string PluginFileForShortName(const std::string& name) {
  if (name == "umbra") return "DLL_Umbra.so";
  if (name == "genetic") return "DLL_Pelomar_Khepera2.so";
  if (name == "survival") return "DLL_Pelomar_Khepera1.so";
  return {};
}

std::string ExecutableDir() {
  char buffer[PATH_MAX];
  const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  // readlink writes no terminating zero, hence the explicit length below. If the link cannot be
  // read, the current directory stands in.
  if (n <= 0) return ".";
  std::string path(buffer, static_cast<std::size_t>(n));
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : path.substr(0, slash);
}

std::vector<std::string> ProgramLibraryFolders() {
  std::vector<std::string> folders = {RealPath(ExecutableDir() + "/" TRIVANE_BIN_TO_LIB) +
                                      "/trivane"};
  const std::string built = RealPath(ExecutableDir() + "/../lib") + "/trivane";
  // Compared after RealPath, so that two spellings of one folder are listed once.
  if (built != folders.front()) folders.push_back(built);
  return folders;
}

std::vector<std::string> DefaultPluginFolders() {
  std::vector<std::string> folders = {RealPath(ExecutableDir() + "/..") + "/plugins"};
  for (const std::string& f : ProgramLibraryFolders()) folders.push_back(f + "/plugins");
  return folders;
}

bool ResolvePlugin(const std::string& name, const std::string& base, std::string& path,
                   std::string& error) {
  return ResolvePluginIn(name, base, DefaultPluginFolders(), path, error);
}

bool ResolvePluginIn(const std::string& name, const std::string& base,
                     const std::vector<std::string>& folders, std::string& path,
                     std::string& error) {
  const std::string file = PluginFileForShortName(name);
  if (!file.empty()) {
    std::string tried;
    // The first folder holding the file wins, so the order of `folders` is the precedence. The
    // folders that failed are gathered for the message, as in "/a/ nor /b/".
    for (const std::string& folder : folders) {
      const std::string c = folder + "/" + file;
      if (IsFile(c)) {
        path = RealPath(c);
        return true;
      }
      tried += std::string(tried.empty() ? "" : " nor ") + folder + "/";
    }
    error = "plug-in \"" + name + "\": " + file + " is in neither " + tried;
    return false;
  }
  std::string candidate = name;
  if (!base.empty() && !name.empty() && name[0] != '/') candidate = base + "/" + name;
  if (!IsFile(candidate)) {
    error = "plug-in \"" + name + "\": no such file (" + candidate +
            "), and not one of the short names umbra, genetic, survival";
    return false;
  }
  path = RealPath(candidate);
  return true;
}

bool CPluginModule::Open(const std::string& path, std::string& error) {
  File = path;
  ::dlerror();
  // RTLD_NOW makes unresolved functions fail here, with a message, and not at their first call.
  // RTLD_LOCAL keeps one plug-in's symbols from serving libraries loaded later. RTLD_NODELETE
  // keeps the code mapped even after dlclose.
  Handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  if (!Handle) {
    // Read once into a variable, because dlerror clears its message when it is read.
    const char* why = ::dlerror();
    error = path + ": cannot load the library: " + OrEmpty(why);
    return false;
  }
  ::dlerror();
  void* symbol = ::dlsym(Handle, kTrivaneExportName);
  if (!symbol) {
    error = path + ": not a plug-in: the library has no " + kTrivaneExportName + " export";
    ::dlclose(Handle);
    Handle = nullptr;
    return false;
  }
  Entry = reinterpret_cast<GetTrivaneInterfaceFn>(symbol);
  return true;
}

CPluginObject CPluginModule::Create(std::string& error) {
  // Without a successful Open, Entry is null and the caller gets the same error as for an entry
  // point that returned null.
  CPluginObject object(Entry ? Entry() : nullptr);
  if (!object) error = File + ": " + kTrivaneExportName + " returned no object (null)";
  return object;
}

std::string IdentityLine(TrivaneInterface* p) {
  return std::string(OrEmpty(p->GetName())) + " " + OrEmpty(p->GetVersion()) + " by " +
         OrEmpty(p->GetAuthor()) + ": " + OrEmpty(p->GetDescription());
}

CPluginObject CPluginModules::Create(const std::string& path, std::string& error) {
  CPluginModule* library = nullptr;
  for (const auto& l : Modules)
    if (l->Path() == path) library = l.get();
  if (!library) {
    auto opened = std::make_unique<CPluginModule>();
    // Only a library that opened is kept, so a path that failed is tried afresh on the next call.
    if (!opened->Open(path, error)) return nullptr;
    Modules.push_back(std::move(opened));
    library = Modules.back().get();
  }
  return library->Create(error);
}

TrivaneInterface* CPluginObjects::Create(const std::string& path, std::string& error) {
  CPluginObject object = Modules.Create(path, error);
  if (!object) return nullptr;
  // Growing the vector moves the owners and not the objects, so pointers lent earlier stay valid
  // until ReleaseAll.
  Objects.push_back(std::move(object));
  return Objects.back().get();
}

void CPluginObjects::ReleaseAll() {
  // Reset one by one because the order in which clear destroys elements is not specified.
  // Afterwards the list is empty, so the destructor's own call releases nothing twice.
  for (CPluginObject& o : Objects) o.reset();
  Objects.clear();
}
