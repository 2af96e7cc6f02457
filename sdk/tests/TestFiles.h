// Small file helpers the scaffold and package tests share (whole files are
// read by the test-support library's ReadFile).
#pragma once

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "TempDir.h"

// The names in a folder, sorted.
inline std::vector<std::string> Entries(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir))
    names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}
