// The folder `trivane-sim new-plugin` writes: a CMake project that builds
// one controller plug-in against the installed package, from templates
// compiled into the host.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

// What a file of the new folder is called and holds.
struct CScaffoldFile {
  std::string Name;
  std::string Text;
};

// Where the package, the program and the conventions page are, as the
// folder's README names them.
struct CScaffoldPlaces {
  std::string Prefix = "PREFIX";
  std::string Program = "trivane-sim";
  std::string Guide = "docs/controllers.md of the trivane sources";
};

// Whether `name` can name a plug-in: a C identifier (letters, digits,
// underscores, not starting with a digit) that CMake does not keep for
// itself as a target's or a project's name (CMakeNames.h). False with the
// reason otherwise.
bool IsPluginName(const std::string& name, std::string& why);

// The files for a plug-in called `name`.
std::vector<CScaffoldFile> ScaffoldFiles(const std::string& name, const CScaffoldPlaces& places);

// Writes them into the new folder `dir` (its parents are made as needed).
// Refuses a `dir` that already exists; the folder appears whole or not at
// all. False with a message naming the folder otherwise.
bool WriteScaffold(const std::vector<CScaffoldFile>& files, const std::string& dir,
                   std::string& error);

// The places of the installation a program in `programDir` belongs to,
// when PREFIX/LIBDIR/cmake/Trivane/TrivaneConfig.cmake is beside it
// (programDir is PREFIX/BINDIR, the install folders as configured: lib and
// bin by default); the defaults otherwise, as in a build folder.
CScaffoldPlaces PlacesBeside(const std::string& programDir);

extern const char* const kNewPluginHelp;

// trivane-sim new-plugin NAME [DIR]: writes the folder and says how to build
// and run it. Returns the exit code: 0 written, 1 not written, 2 usage.
int NewPluginCommand(const std::vector<std::string>& args, const CScaffoldPlaces& places,
                     std::FILE* out, std::FILE* err);
