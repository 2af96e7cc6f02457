// World files: JSON text to a CWorld and back, and the built-in default
// world. Loading never throws: a bad file gives one message naming the file,
// the place (line and column, or the field's path) and what is wrong.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "World.h"

// Parses and checks a world from the file's bytes. On failure returns false
// and sets error to e.g. "w.json:3:14: syntax error: ..." or
// "w.json: at /boxes/1/size/0: must be greater than 0, found -2".
bool LoadWorldFromBuffer(std::string_view text, const std::string& fileName, CWorld& world,
                         std::string& error);

// The same through a whole JSON tree of the text: slower and larger, but
// it words every error. LoadWorldFromBuffer reads the files it accepts
// straight into the world and leaves the others to this one, so both
// accept the same files, make the same worlds and give the same errors.
bool LoadWorldFromTree(std::string_view text, const std::string& fileName, CWorld& world,
                       std::string& error);

// Reads the file and loads it; a missing or unreadable file is an error too.
bool LoadWorldFile(const std::string& path, CWorld& world, std::string& error);

// The built-in default world as JSON text (what `trivane-sim world` prints).
const std::string& DefaultWorldText();

// The built-in default world, parsed from DefaultWorldText().
CWorld DefaultWorld();

// A world as JSON text that LoadWorldFromBuffer reads back to the same world.
std::string WorldToJson(const CWorld& world);

// The same text without its last line end, every line after the first
// indented by `indent` more spaces (the world as a member of another
// object), appended to out. With `flush`, out is handed to it whenever it
// passes 64 KiB, for it to write and empty: a writer then never holds the
// whole text.
void AppendWorldJson(const CWorld& world, int indent, std::string& out,
                     const std::function<void(std::string&)>& flush = {});
