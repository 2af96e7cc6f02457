// The world as the module shows it: a CWorld and the file it came from (a
// robot's own plug-in path is relative to that file's folder).
#pragma once

#include <pybind11/pybind11.h>

#include <string>

#include "World.h"

namespace py = pybind11;

struct CPyWorld {
  CWorld World;
  std::string File;      // empty when not loaded from a file
  bool Builtin = false;  // the built-in default world
  bool Edited = false;   // changed since it was loaded or made
};

// Checks a world as the world file loader does, with the loader's messages;
// raises ValueError when it is refused.
void CheckWorld(const CWorld& world, const std::string& label);

void BindWorld(py::module_& m);
