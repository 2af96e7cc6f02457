// What the command-line tests share: the program, a fresh work folder for
// each test, and whole files read and written.
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

inline const std::string kProgram = std::string(TRIVANE_BIN_DIR) + "/trivane-sim";

inline std::string WorkDir(const std::string& name) {
  const std::string dir = std::string(TRIVANE_BUILD_DIR) + "/host-cli-tests/" + name;
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

inline std::string ReadAll(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void Write(const std::string& path, const std::string& text) { std::ofstream(path) << text; }
