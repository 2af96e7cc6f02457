/*
 * Swaps the process's configuration variables for those meant for one plug-in object and puts the
 * old ones back on destruction. The constructor saves and clears first, then sets. The object
 * answers through the accepted and refused variables, which the query methods read from the live
 * environment, so they need asking while this instance still exists. The environment belongs to
 * the whole process, so the lifetimes of two instances must nest.
 */
#include "PluginEnvironment.h"

#include <cstdlib>

#include "PluginConfig.h"

namespace {

// Drops empty pieces, so "A,,B" gives A and B and an empty text gives nothing. Blanks are kept:
// "A, B" gives " B", which equals no plain name.
std::vector<std::string> SplitCommas(const std::string& text) {
  std::vector<std::string> out;
  std::size_t from = 0;
  while (from <= text.size()) {
    std::size_t end = text.find(',', from);
    if (end == std::string::npos) end = text.size();
    if (end > from) out.push_back(text.substr(from, end - from));
    from = end + 1;
  }
  return out;
}

}  // namespace

CPluginEnvironment::CPluginEnvironment(const CVariableList& variables) {
  std::vector<std::string> names(std::begin(kConfigVariables), std::end(kConfigVariables));
  names.push_back(kAcceptedVariable);
  names.push_back(kRefusedVariable);
  for (const auto& v : variables) names.push_back(v.first);
  for (const std::string& name : names) {
    // A repeated name is already unset by now. Saving it again would record it as absent, and the
    // destructor, going in order, would end by removing it.
    bool seen = false;
    for (const CSaved& s : Saved) seen = seen || s.Name == name;
    if (seen) continue;
    const char* value = std::getenv(name.c_str());
    // Had tells a variable that was unset from one set to an empty value, so that each comes back
    // as it was.
    Saved.push_back({name, value != nullptr, value != nullptr ? value : ""});
    ::unsetenv(name.c_str());
  }
  for (const auto& v : variables) {
    ::setenv(v.first.c_str(), v.second.c_str(), 1);
    Given.push_back(v.first);
  }
}

void CPluginEnvironment::TellFolder(const std::string& folder) {
  if (folder.empty()) return;
  ::setenv(kFolderVariable, folder.c_str(), 1);
  FolderGiven = true;
}

CPluginEnvironment::~CPluginEnvironment() {
  for (const CSaved& s : Saved) {
    if (s.Had)
      ::setenv(s.Name.c_str(), s.Value.c_str(), 1);
    else
      ::unsetenv(s.Name.c_str());
  }
}

namespace {

std::vector<std::string> AcceptedNames() {
  const char* accepted = std::getenv(kAcceptedVariable);
  return SplitCommas(accepted != nullptr ? accepted : "");
}

}  // namespace

bool CPluginEnvironment::FolderAccepted() const {
  if (!FolderGiven) return false;
  for (const std::string& name : AcceptedNames())
    if (name == kFolderVariable) return true;
  return false;
}

std::vector<std::string> CPluginEnvironment::Ignored() const {
  const std::vector<std::string> used = AcceptedNames();
  std::vector<std::string> ignored;
  for (const std::string& name : Given) {
    bool found = false;
    for (const std::string& u : used) found = found || u == name;
    if (!found) ignored.push_back(name);
  }
  return ignored;
}

// Splits each line at its first ": ", so a reason may hold more of them: "A: too big: 9" gives A
// and "too big: 9". A line without one is taken whole as the name; blank lines are skipped.
std::vector<std::pair<std::string, std::string>> CPluginEnvironment::Refused() const {
  const char* refused = std::getenv(kRefusedVariable);
  std::vector<std::pair<std::string, std::string>> out;
  std::string text = refused != nullptr ? refused : "";
  std::size_t from = 0;
  while (from < text.size()) {
    std::size_t end = text.find('\n', from);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(from, end - from);
    const std::size_t colon = line.find(": ");
    if (colon != std::string::npos)
      out.emplace_back(line.substr(0, colon), line.substr(colon + 2));
    else if (!line.empty())
      out.emplace_back(line, "refused");
    from = end + 1;
  }
  return out;
}

std::string JoinNames(const std::vector<std::string>& names) {
  std::string out;
  for (const std::string& n : names) out += (out.empty() ? "" : ", ") + n;
  return out;
}
