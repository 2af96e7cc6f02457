// Loads plug-in libraries with dlopen and creates their objects. A plug-in
// is named by a path or by a short name (umbra, genetic, survival) looked up
// beside the executable: <exe dir>/../plugins/, then the plugins/ folder of
// each of ProgramLibraryFolders(). Every failure names its one cause.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "PluginObject.h"
#include "TrivaneInterface.h"

// The library file of a short name, e.g. "umbra" -> "DLL_Umbra.so"; empty
// for anything else.
std::string PluginFileForShortName(const std::string& name);

// Folder of the running executable.
std::string ExecutableDir();

// The folders of trivane-sim's own libraries (its modules, its plug-ins in
// plugins/): the installed one, <exe dir>/<BINDIR to LIBDIR>/trivane as the
// build was configured, then <exe dir>/../lib/trivane (the build tree's, and
// the installed one with the default folders: then it is listed once).
std::vector<std::string> ProgramLibraryFolders();

// Turns a plug-in argument into an absolute library path. Short names are
// looked up in the plug-in folders; anything else is a path (relative to
// `base` when it is not absolute and base is given). False with a message
// when there is no such file.
bool ResolvePlugin(const std::string& name, const std::string& base, std::string& path,
                   std::string& error);

// The same with the folders to look for short names in given (a module loaded
// into another program looks beside itself, not beside the executable).
bool ResolvePluginIn(const std::string& name, const std::string& base,
                     const std::vector<std::string>& folders, std::string& path,
                     std::string& error);

// Where ResolvePlugin looks for short names: <exe dir>/../plugins/, then
// plugins/ in each of ProgramLibraryFolders().
std::vector<std::string> DefaultPluginFolders();

// One loaded plug-in library (a module). The library stays loaded for the rest of the process
// (plug-ins with windows leave code behind in the shared window layer).
class CPluginModule {
 public:
  // Opens the library and finds GetTrivaneInterface; false with a message
  // naming the file and what is wrong.
  bool Open(const std::string& path, std::string& error);

  // Calls GetTrivaneInterface once; null with a message when it returns null.
  CPluginObject Create(std::string& error);

  const std::string& Path() const { return File; }

 private:
  std::string File;
  void* Handle = nullptr;
  GetTrivaneInterfaceFn Entry = nullptr;
};

// The plug-in libraries of a run, each opened once however many objects it
// makes.
class CPluginModules {
 public:
  // Loads the library at path (once per distinct path) and creates one
  // object; null with a message naming the one cause.
  CPluginObject Create(const std::string& path, std::string& error);

 private:
  std::vector<std::unique_ptr<CPluginModule>> Modules;
};

// The four identity strings of an object, as one line:
// "NAME VERSION by AUTHOR: DESCRIPTION".
std::string IdentityLine(TrivaneInterface* plugin);

// Plug-in objects kept together and lent out as plain pointers, released
// once each, in creation order, by ReleaseAll or when the set is destroyed.
// For code that lends the objects to a simulation it outlives; a run hands
// its objects to the simulation instead.
class CPluginObjects {
 public:
  CPluginObjects() = default;
  CPluginObjects(const CPluginObjects&) = delete;
  CPluginObjects& operator=(const CPluginObjects&) = delete;
  ~CPluginObjects() { ReleaseAll(); }

  // Loads (once per distinct path) and creates one object.
  TrivaneInterface* Create(const std::string& path, std::string& error);
  void ReleaseAll();
  std::size_t Count() const { return Objects.size(); }
  TrivaneInterface* Object(std::size_t i) const { return Objects[i].get(); }

 private:
  CPluginModules Modules;
  std::vector<CPluginObject> Objects;
};
