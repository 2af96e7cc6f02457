// Where the tests find the built test plug-ins and programs.
#pragma once

#include <string>

inline std::string TestPlugin(const std::string& mode) {
  return std::string(TRIVANE_PLUGIN_DIR) + "/HostTest_" + mode + ".so";
}
