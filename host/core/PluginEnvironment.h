// The configuration variables a host sets for the creation of one plug-in
// object (see PluginConfig.h): set on construction, with every other
// configuration variable and TRIVANE_ACCEPTED removed so that only what the
// run records reaches the plug-in; the environment as it was comes back on
// destruction.
#pragma once

#include <string>
#include <utility>
#include <vector>

using CVariableList = std::vector<std::pair<std::string, std::string>>;

class CPluginEnvironment {
 public:
  explicit CPluginEnvironment(const CVariableList& variables);
  ~CPluginEnvironment();
  CPluginEnvironment(const CPluginEnvironment&) = delete;
  CPluginEnvironment& operator=(const CPluginEnvironment&) = delete;

  // The given variables the plug-in did not list in TRIVANE_ACCEPTED, in the
  // order given; call after the object was created.
  std::vector<std::string> Ignored() const;
  // What the plug-in refused (TRIVANE_REFUSED), as name and reason, in its
  // order; call after the object was created.
  std::vector<std::pair<std::string, std::string>> Refused() const;

 private:
  struct CSaved {
    std::string Name;
    bool Had = false;
    std::string Value;
  };
  std::vector<CSaved> Saved;
  std::vector<std::string> Given;
};

// Names joined by ", ".
std::string JoinNames(const std::vector<std::string>& names);
