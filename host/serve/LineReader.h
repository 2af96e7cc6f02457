// Splits the bytes a client sends into command lines at each line feed. A
// line longer than its limit is not kept: its bytes are dropped up to the
// next line feed, which then ends it as an overlong line.
#pragma once

#include <cstddef>
#include <string>

class CLineReader {
 public:
  explicit CLineReader(std::size_t maxLine) : MaxLine(maxLine) {}

  // Takes one byte; true when it ended a line, which is then in `line`
  // (without the line feed) and `overlong` tells whether it was cut.
  bool Push(char c, std::string& line, bool& overlong);
  // Forgets a partial line (the client went away).
  void Clear();

 private:
  std::size_t MaxLine;
  std::string Partial;
  bool Overlong = false;
};
