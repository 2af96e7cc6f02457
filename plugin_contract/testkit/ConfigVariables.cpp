/*
 * Sets up the process environment for plug-in objects under test and reads back the variable they
 * leave.
 */
#include <cstdlib>
#include <cstring>

#include "PluginKit.h"

extern char** environ;

namespace {

void ClearConfigVariables() {
  // Names are copied first because unsetenv changes the array that environ points to, which would
  // upset the walk.
  std::vector<std::string> names;
  for (char** e = environ; *e != nullptr; ++e) {
    if (std::strncmp(*e, "TRIVANE_", 8) != 0) continue;
    const char* eq = std::strchr(*e, '=');
    names.emplace_back(*e, eq != nullptr ? static_cast<std::size_t>(eq - *e) : std::strlen(*e));
  }
  for (const std::string& name : names) ::unsetenv(name.c_str());
}

}  // namespace

CConfigVariables::CConfigVariables(
    const std::vector<std::pair<std::string, std::string>>& variables) {
  ClearConfigVariables();
  // The 1 overwrites, so the last of duplicate names wins.
  for (const auto& v : variables) ::setenv(v.first.c_str(), v.second.c_str(), 1);
}

CConfigVariables::~CConfigVariables() { ClearConfigVariables(); }

std::string CConfigVariables::Accepted() {
  const char* accepted = std::getenv("TRIVANE_ACCEPTED");
  // A variable set to an empty string returns empty, not "(unset)".
  return accepted != nullptr ? accepted : "(unset)";
}
