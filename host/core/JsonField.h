// A field of a JSON file that is wrong: where it is (its JSON pointer, ""
// for the whole document) and why. Readers of world and experiment files
// throw it while they read and turn it into "FILE: at PATH: WHAT" at their edge.
#pragma once

#include <cstddef>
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

// Appends v's compact text (as dump() writes it) to out until out holds
// more than `limit` characters: a value of any size or depth costs no more
// than that, and the nesting followed is no deeper than the limit.
template <class Json>
void AppendJsonText(const Json& v, std::size_t limit, std::string& out) {
  if (out.size() > limit) return;
  if (v.is_array() || v.is_object()) {
    out += v.is_array() ? '[' : '{';
    bool first = true;
    for (auto it = v.begin(); it != v.end() && out.size() <= limit; ++it) {
      if (!first) out += ',';
      first = false;
      if (v.is_object()) out += Json(it.key()).dump() + ':';
      AppendJsonText(*it, limit, out);
    }
    out += v.is_array() ? ']' : '}';
  } else if (v.is_string() && v.template get_ref<const std::string&>().size() > limit) {
    // Only the start of a long string; a character cut in two is replaced.
    const Json start(v.template get_ref<const std::string&>().substr(0, limit + 1));
    out += start.dump(-1, ' ', false, Json::error_handler_t::replace);
  } else {
    out += v.dump();
  }
}

// A value as a message shows it: its type and its text, cut to 40 characters.
template <class Json>
std::string DescribeJson(const Json& v) {
  std::string text;
  AppendJsonText(v, 40, text);
  if (text.size() > 40) text = text.substr(0, 37) + "...";
  return std::string(v.type_name()) + " " + text;
}
