// Reads JSON text into a value for the world loader, more strictly than the
// parser's own reader: a key given twice, nesting deeper than any world
// needs and numbers beyond a double's range are refused with their place.
#pragma once

#include <cstddef>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

// Deepest nesting of arrays and objects a world file may use (a world
// needs four levels); deeper input is refused before it is built.
constexpr int kMaxJsonNesting = 100;

// Why reading stopped. Offset is a byte offset into the text (one past the
// byte at fault, as the parser reports it), or npos when only the path is
// known. Path is the field's JSON pointer, "" for none (e.g. a syntax error).
struct CJsonProblem {
  std::size_t Offset = std::string::npos;
  std::string Path;
  std::string What;
};

// False with the problem when the text is not a JSON value the loader accepts.
bool ReadJson(std::string_view text, nlohmann::json& root, CJsonProblem& problem);
