// Paths made absolute, through std::filesystem.
#pragma once

#include <string>

// path made absolute against base (against the current folder when base is
// empty or path is absolute) and lexically normal ("a/./b/../c" is "a/c"),
// its symbolic links kept; the joined path unchanged when the current folder
// cannot be had.
std::string Absolute(const std::string& path, const std::string& base = {});

// An existing file's or folder's absolute path with every symbolic link
// resolved (as realpath does); the path unchanged when it does not resolve.
std::string RealPath(const std::string& path);
