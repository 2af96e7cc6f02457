/*
 * Makes a temporary directory, enters it, and on destruction goes back and deletes it; two helpers
 * read files whole. The working directory belongs to the whole process, so nested objects must be
 * destroyed in reverse order of creation.
 */
#include "TempDir.h"

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

CTempWorkingDir::CTempWorkingDir(const std::string& prefix) {
  char cwd[PATH_MAX];
  if (getcwd(cwd, sizeof cwd) != nullptr) Previous = cwd;
  std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
  // mkdtemp replaces the six X in place, so pattern then holds the real name.
  if (mkdtemp(pattern.data()) != nullptr) {
    Dir = pattern;
    if (chdir(Dir.c_str()) != 0) Dir.clear();
  }
}

CTempWorkingDir::~CTempWorkingDir() {
  // If the way back fails, the directory is still the current one and is left on disk.
  if (!Previous.empty() && chdir(Previous.c_str()) != 0) return;
  std::error_code ignored;
  if (!Dir.empty()) std::filesystem::remove_all(Dir, ignored);
}

std::vector<std::string> CTempWorkingDir::Files() const {
  std::vector<std::string> names;
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(Dir, ignored)) {
    if (entry.is_regular_file()) names.push_back(entry.path().filename().string());
  }
  // directory_iterator promises no order.
  std::sort(names.begin(), names.end());
  return names;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  // With nothing to read this only sets failbit on text, and str() is empty.
  text << in.rdbuf();
  return text.str();
}

std::vector<std::string> ReadLines(const std::string& path) {
  std::istringstream text(ReadFile(path));
  std::vector<std::string> lines;
  std::string line;
  while (std::getline(text, line)) lines.push_back(line);
  return lines;
}
