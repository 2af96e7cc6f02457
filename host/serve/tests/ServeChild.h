// `trivane-sim serve` as a child process for the tests of its clients: its
// start on a link in a folder, and its serial.log read back as exchanges.
#pragma once

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "ChildProcess.h"

inline const std::string kServeProgram = TRIVANE_BIN_DIR "/trivane-sim";

inline bool WaitForLink(const std::string& link) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  std::error_code ec;
  while (std::chrono::steady_clock::now() < deadline) {
    if (std::filesystem::is_symlink(link, ec)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

// serve with these options on dir/khepera, the run in dir/run.
inline bool StartServe(CChildProcess& serve, const std::string& dir,
                       std::vector<std::string> options) {
  std::vector<std::string> args = {"serve", "--link", dir + "/khepera", "--out", dir + "/run"};
  args.insert(args.end(), options.begin(), options.end());
  return serve.Start(kServeProgram, args) && WaitForLink(dir + "/khepera");
}

// serial.log as (command line, reply line) pairs; a command the line lost
// before its reply comes last without one.
inline std::vector<std::pair<std::string, std::string>> Exchanges(const std::string& log) {
  std::ifstream in(log);
  std::vector<std::pair<std::string, std::string>> pairs;
  std::string time, direction, text;
  while (in >> time >> direction) {
    std::getline(in, text);
    if (!text.empty() && text[0] == ' ') text.erase(0, 1);
    if (direction == "<") pairs.push_back({text, ""});
    if (direction == ">" && !pairs.empty()) pairs.back().second = text;
  }
  return pairs;
}
