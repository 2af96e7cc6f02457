/*
 * Gathers bytes until a line feed, then swaps the line out and clears the caller's old text.
 */
#include "LineReader.h"

bool CLineReader::Push(char c, std::string& line, bool& overlong) {
  if (c != '\n') {
    if (Partial.size() < MaxLine)
      Partial += c;
    else
      Overlong = true;
    return false;
  }
  line.swap(Partial);
  overlong = Overlong;
  Clear();
  return true;
}

void CLineReader::Clear() {
  Partial.clear();
  Overlong = false;
}
