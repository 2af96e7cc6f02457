// Reads JSON text into a value, more strictly than the parser's own reader:
// a key given twice, nesting deeper than any file of ours needs and numbers
// beyond a double's range are refused with their place. Every JSON file the
// program reads (world and experiment files, run and batch records) goes
// through it.
#pragma once

#include <cstddef>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

// Deepest nesting of arrays and objects a file may use (a world needs four
// levels, a run record six); deeper input is refused before it is built.
constexpr int kMaxJsonNesting = 100;

// Why reading stopped. Offset is a byte offset into the text (one past the
// byte at fault, as the parser reports it), or npos when only the path is
// known. Path is the field's JSON pointer, "" for none (e.g. a syntax error).
struct CJsonProblem {
  std::size_t Offset = std::string::npos;
  std::string Path;
  std::string What;
  std::string Number;  // a number beyond a double's range: its text
};

// False with the problem when the text is not a JSON value the reader accepts.
bool ReadJson(std::string_view text, nlohmann::json& root, CJsonProblem& problem);
bool ReadJson(std::string_view text, nlohmann::ordered_json& root, CJsonProblem& problem);

// The problem as one message: "FILE:LINE:COL: at PATH: WHAT", with the
// place's parts that are known.
std::string JsonProblemMessage(std::string_view text, const std::string& fileName,
                               const CJsonProblem& problem);

// A record file's JSON object: false when path is not a regular file of at
// most maxBytes (RegularFile.h), not JSON the strict reader takes, or not
// an object.
bool ReadJsonObjectFile(const std::string& path, std::size_t maxBytes, nlohmann::json& object);
