/*
 * Parser events drive a builder that keeps a stack of open containers and places each value in the
 * top one, or in the root when the stack is empty. An event handler that returns false ends the
 * parse, and the builder's problem then says why. Nesting that is too deep is only flagged during
 * the parse; its offset is found afterwards by a second scan of the text. Offsets become line and
 * column only when a message is composed.
 */
#include "JsonReader.h"

#include <algorithm>
#include <type_traits>
#include <unordered_set>
#include <utility>
#include <vector>

#include "RegularFile.h"

namespace {

// Builds the value from the parser's events, as the parser's own reader
// does, and stops at the first thing the loader refuses.
template <class json>
class CStrictBuilder {
 public:
  explicit CStrictBuilder(json& root) : Root(root) {}

  bool null() { return Add(nullptr); }
  bool boolean(bool v) { return Add(v); }
  bool number_integer(typename json::number_integer_t v) { return Add(v); }
  bool number_unsigned(typename json::number_unsigned_t v) { return Add(v); }
  bool number_float(typename json::number_float_t v, const typename json::string_t&) {
    return Add(v);
  }
  bool string(typename json::string_t& v) { return Add(std::move(v)); }
  bool binary(typename json::binary_t& v) { return Add(std::move(v)); }
  bool start_object(std::size_t) { return Open(nlohmann::detail::value_t::object); }
  bool start_array(std::size_t) { return Open(nlohmann::detail::value_t::array); }
  bool end_object() { return Close(); }
  bool end_array() { return Close(); }

  bool key(typename json::string_t& k) {
    // Each open object has its own key set, so the same key may recur in sibling or nested
    // objects. Offset stays npos here, and the message then gives the path without line and
    // column.
    if (!Stack.back().Keys.insert(k).second) {
      Problem.Path = Stack.back().Path + "/" + k;
      Problem.What = "duplicate key \"" + k + "\"";
      return false;
    }
    Key = std::move(k);
    return true;
  }

  template <class Exception>
  bool parse_error(std::size_t position, const std::string& token, const Exception& e) {
    Problem.Offset = position;
    if (e.id == 406) {  // a number beyond a double's range: point at its start
      // Position counts the bytes read up to the token's end. For "[1e999]" it is 6 and the token
      // has 5 bytes, giving 2: one past the number's first byte.
      Problem.Offset = position >= token.size() ? position - token.size() + 1 : position;
      Problem.Path = NextPath();
      Problem.What = "number out of range, found " + token;
      Problem.Number = token;
    } else {
      Problem.What = e.what();
    }
    return false;
  }

  bool TooDeep() const { return Deep; }
  CJsonProblem Problem;

 private:
  struct CLevel {
    // Points into the parent's storage. It stays valid because a parent gains no further element
    // until this level is closed and popped.
    json* Value;
    std::string Path;
    std::unordered_set<std::string> Keys;  // an object's keys so far
  };

  // The path of the value the parser reads next.
  std::string NextPath() const {
    if (Stack.empty()) return "";
    const CLevel& top = Stack.back();
    // An array's current size is the index its next element will get: with two elements in
    // "/walls" the next is "/walls/2".
    return top.Path + "/" + (top.Value->is_array() ? std::to_string(top.Value->size()) : Key);
  }

  template <class V>
  json* Place(V&& v) {
    if (Stack.empty()) {
      Root = json(std::forward<V>(v));
      return &Root;
    }
    json& parent = *Stack.back().Value;
    if (parent.is_array()) {
      parent.push_back(json(std::forward<V>(v)));
      return &parent.back();
    }
    if constexpr (std::is_same_v<json, nlohmann::ordered_json>) {
      // The key is new (key() saw to that): appended without the ordered
      // map's own search, which would make a large object quadratic.
      auto& entries = static_cast<typename json::object_t::Container&>(
          parent.template get_ref<typename json::object_t&>());
      entries.emplace_back(Key, json(std::forward<V>(v)));
      return &entries.back().second;
    } else {
      json& slot = parent[Key];
      slot = json(std::forward<V>(v));
      return &slot;
    }
  }

  template <class V>
  bool Add(V&& v) {
    Place(std::forward<V>(v));
    return true;
  }

  bool Open(nlohmann::detail::value_t kind) {
    // The check comes before the push, so 100 open levels are accepted and the opening of the
    // 101st is refused.
    if (Stack.size() >= static_cast<std::size_t>(kMaxJsonNesting)) {
      Deep = true;
      return false;
    }
    // Must be taken before Place(), which grows the parent array and would shift the index by one.
    // Place(kind) then makes an empty container of that kind.
    std::string path = NextPath();
    Stack.push_back({Place(kind), std::move(path), {}});
    return true;
  }

  bool Close() {
    Stack.pop_back();
    return true;
  }

  json& Root;
  std::vector<CLevel> Stack;
  std::string Key;
  bool Deep = false;
};

// Offset one past the bracket that opens level `limit + 1`, for the message.
std::size_t DeepOpening(std::string_view text, int limit) {
  // Brackets inside strings don't count, and an escaped quote doesn't end a string.
  int depth = 0;
  bool inString = false, escaped = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inString) {
      if (escaped)
        escaped = false;
      else if (c == '\\')
        escaped = true;
      else if (c == '"')
        inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > limit) return i + 1;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return std::string::npos;
}

template <class json>
bool ReadStrict(std::string_view text, json& root, CJsonProblem& problem) {
  // The builder writes straight into root, so after a failure root may hold the part read so far.
  CStrictBuilder<json> builder(root);
  if (json::sax_parse(text.begin(), text.end(), &builder)) return true;
  problem = builder.Problem;
  if (builder.TooDeep()) {
    problem.Offset = DeepOpening(text, kMaxJsonNesting);
    problem.What =
        "nested deeper than " + std::to_string(kMaxJsonNesting) + " levels of arrays and objects";
  }
  return false;
}

// Line and column (both from 1) of the byte before `offset`.
void LineColumn(std::string_view text, std::size_t offset, std::size_t& line, std::size_t& col) {
  line = 1;
  col = 1;
  // Offsets 0 and 1 both give 1:1. For "{", a newline, a space and "x", offset 4 walks three bytes
  // and gives 2:2, the place of "x". Columns count bytes, not characters.
  const std::size_t end = std::min(offset > 0 ? offset - 1 : 0, text.size());
  for (std::size_t i = 0; i < end; ++i) {
    if (text[i] == '\n') {
      ++line;
      col = 1;
    } else {
      ++col;
    }
  }
}

// The parser's own explanation without its prefix and position.
std::string ParseReason(const std::string& message) {
  const std::size_t at = message.find("column ");
  const std::size_t colon = at == std::string::npos ? at : message.find(": ", at);
  return colon == std::string::npos ? message : message.substr(colon + 2);
}

}  // namespace

bool ReadJson(std::string_view text, nlohmann::json& root, CJsonProblem& problem) {
  return ReadStrict(text, root, problem);
}

bool ReadJson(std::string_view text, nlohmann::ordered_json& root, CJsonProblem& problem) {
  return ReadStrict(text, root, problem);
}

std::string JsonProblemMessage(std::string_view text, const std::string& fileName,
                               const CJsonProblem& problem) {
  std::string message = fileName;
  if (problem.Offset != std::string::npos) {
    std::size_t line = 0, col = 0;
    LineColumn(text, problem.Offset, line, col);
    message += ":" + std::to_string(line) + ":" + std::to_string(col);
  }
  message += ": ";
  if (!problem.Path.empty()) message += "at " + problem.Path + ": ";
  // Only a problem without a path can carry the parser's own text; one with a path was worded by
  // the builder and may quote a key, so it is not cut.
  return message + (problem.Path.empty() ? ParseReason(problem.What) : problem.What);
}

bool ReadJsonObjectFile(const std::string& path, std::size_t maxBytes, nlohmann::json& object) {
  std::string text;
  CReadProblem read;
  CJsonProblem json;
  // The type is tested last, so a valid array yields false and is still left in object.
  return ReadRegularFile(path, maxBytes, text, read) && ReadJson(text, object, json) &&
         object.is_object();
}
