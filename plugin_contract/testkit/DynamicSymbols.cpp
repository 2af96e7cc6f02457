/*
 * Lists the symbols a library exports by running nm in a shell and parsing its output, then
 * filters out the names the linker adds. DefinedDynamicSymbols gives the raw list in nm's order,
 * and OwnSymbols reduces it to a sorted one that can be compared with an expected list.
 */
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <set>
#include <sstream>

#include "PluginKit.h"

namespace {

// Single-quotes a path for the shell.
std::string Quote(const std::string& s) {
  // Nothing can be escaped inside single quotes, so a quote in the path closes the string, adds an
  // escaped quote and reopens it: it's becomes 'it'\''s'.
  std::string q = "'";
  for (char c : s) {
    if (c == '\'')
      q += "'\\''";
    else
      q += c;
  }
  return q + "'";
}

}  // namespace

bool DefinedDynamicSymbols(const std::string& path, std::vector<std::string>& symbols,
                           std::string& error) {
  symbols.clear();
  // Joining stderr to stdout puts nm's own message into the error text below.
  const std::string command = "nm -D --defined-only " + Quote(path) + " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) {
    error = "cannot run nm for " + path;
    return false;
  }
  std::string output;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
  const int status = pclose(pipe);
  // The exit status is known only after pclose, and a shell that cannot find nm also ends here
  // with a nonzero status.
  if (status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    error = "nm -D --defined-only " + path + " failed: " + output;
    return false;
  }
  // Each line: value, type letter, name.
  std::istringstream lines(output);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::string value, type, name;
    // Lines with fewer than three fields are skipped.
    if (fields >> value >> type >> name) symbols.push_back(name);
  }
  error.clear();
  return true;
}

std::vector<std::string> OwnSymbols(const std::vector<std::string>& symbols) {
  static const std::set<std::string> linkerDefined = {"_init",
                                                      "_fini",
                                                      "_edata",
                                                      "_end",
                                                      "__bss_start",
                                                      "_DYNAMIC",
                                                      "_GLOBAL_OFFSET_TABLE_",
                                                      "__end__",
                                                      "_bss_end__",
                                                      "__bss_end__",
                                                      "__bss_start__",
                                                      "__data_start",
                                                      "data_start"};
  std::vector<std::string> own;
  for (const std::string& s : symbols) {
    if (linkerDefined.count(s) == 0) own.push_back(s);
  }
  std::sort(own.begin(), own.end());
  return own;
}
