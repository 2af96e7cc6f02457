// The names CMake keeps for itself, as the scaffold uses a plug-in's name:
// as the project's name in project(), which defines NAME_SOURCE_DIR,
// NAME_VERSION and the like, and as a target's name.
#pragma once

#include <string>

// Whether `name` (already a C identifier) is one CMake keeps: a target name
// of its generators; a name that begins with CMAKE_ or _CMAKE_, in any case;
// a name whose project() variables would be CMake's own (CMAKE, _CMAKE,
// PROJECT); or an underscore and a command's name (the built-in command
// under a script's override of it), alone or followed by an underscore.
// True with the reason then.
bool IsCMakeReservedName(const std::string& name, std::string& why);
