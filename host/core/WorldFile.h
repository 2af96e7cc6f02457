// World files: JSON text to a CWorld and back, and the built-in default
// world. Loading never throws: a bad file gives one message naming the file,
// the place (line and column, or the field's path) and what is wrong.
#pragma once

#include <string>
#include <string_view>

#include "World.h"

// Parses and checks a world from the file's bytes. On failure returns false
// and sets error to e.g. "w.json:3:14: syntax error: ..." or
// "w.json: at /boxes/1/size/0: must be greater than 0, found -2".
bool LoadWorldFromBuffer(std::string_view text, const std::string& fileName, CWorld& world,
                         std::string& error);

// Reads the file and loads it; a missing or unreadable file is an error too.
bool LoadWorldFile(const std::string& path, CWorld& world, std::string& error);

// The built-in default world as JSON text (what `trivane-sim world` prints).
const std::string& DefaultWorldText();

// The built-in default world, parsed from DefaultWorldText().
CWorld DefaultWorld();

// A world as JSON text that LoadWorldFromBuffer reads back to the same world.
std::string WorldToJson(const CWorld& world);
