// A field of a JSON file that is wrong: where it is (its JSON pointer, ""
// for the whole document) and why. Readers of world and experiment files
// throw it while they read and turn it into "FILE: at PATH: WHAT" at their edge.
#pragma once

#include <string>

struct CFieldError {
  std::string Path;
  std::string What;

  std::string Message(const std::string& fileName) const {
    return fileName + ": at " + (Path.empty() ? "/" : Path) + ": " + What;
  }
};

[[noreturn]] inline void BadField(const std::string& path, const std::string& what) {
  throw CFieldError{path, what};
}

// A value as a message shows it: its type and its text, cut to 40 characters.
template <class Json>
std::string DescribeJson(const Json& v) {
  std::string text = v.dump();
  if (text.size() > 40) text = text.substr(0, 37) + "...";
  return std::string(v.type_name()) + " " + text;
}
