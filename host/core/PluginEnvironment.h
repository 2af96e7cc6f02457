// The configuration variables a host sets for the creation of one plug-in
// object (see PluginConfig.h): set on construction, with every other
// configuration variable and TRIVANE_ACCEPTED removed so that only what the
// run records reaches the plug-in; the environment as it was comes back on
// destruction. The object's folder (TRIVANE_FOLDER) is given apart from the
// recorded variables: whether the object took it up decides whether the host
// enters the folder around its calls.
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

  // Tells the object its folder, an absolute path (nothing when empty).
  void TellFolder(const std::string& folder);

  // The given variables the plug-in did not list in TRIVANE_ACCEPTED, in the
  // order given; call after the object was created.
  std::vector<std::string> Ignored() const;
  // Whether the object listed TRIVANE_FOLDER in TRIVANE_ACCEPTED, a folder
  // having been given: it writes its files there whatever the current
  // directory. Call after the object was created.
  bool FolderAccepted() const;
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
  bool FolderGiven = false;
};

// Names joined by ", ".
std::string JoinNames(const std::vector<std::string>& names);
