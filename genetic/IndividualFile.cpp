/*
 * Stores genes as text and reads them back by position, so line n holds gene n. Writing goes
 * through FormatGeneLine; reading fetches a line, then parses its numeric beginning, which drops
 * the trailing comma. Since %g keeps six significant digits, a reloaded gene can differ slightly
 * from the saved one.
 */
#include "IndividualFile.h"

#include <cctype>
#include <cstddef>
#include <cstdlib>

#include "WeightGenome.h"

double DecimalAtof(const char* text) {
  if (text == nullptr) return 0.0;
  const char* p = text;
  while (std::isspace(static_cast<unsigned char>(*p))) ++p;
  const char* start = p;
  auto digits = [&p] {
    const char* from = p;
    while (*p >= '0' && *p <= '9') ++p;
    return p - from;
  };
  if (*p == '+' || *p == '-') ++p;
  std::ptrdiff_t mantissa = digits();
  if (*p == '.') {
    ++p;
    mantissa += digits();
  }
  // Digits on either side of the point count: ".5" passes, while "-." has none and gives 0.0.
  if (mantissa == 0) return 0.0;
  const char* end = p;
  if (*p == 'e' || *p == 'E') {
    ++p;
    if (*p == '+' || *p == '-') ++p;
    // An exponent without digits is left out: "2e+" parses as 2.
    if (digits() > 0) end = p;
  }
  return std::strtod(std::string(start, end).c_str(), nullptr);
}

std::string FormatGeneLine(double gene) {
  char text[64];
  std::snprintf(text, sizeof text, "%g,", gene);
  return text;
}

bool WriteIndividualFile(const std::string& path, const CWeightGenome& genome) {
  std::FILE* file = std::fopen(path.c_str(), "w");
  if (file == nullptr) return false;
  bool written = true;
  for (int i = 0; i < genome.GeneCount; ++i) {
    // The call comes before && so that one failure doesn't stop later genes from being written.
    written = std::fprintf(file, "%s\n", FormatGeneLine(genome.GetGene(i)).c_str()) > 0 && written;
    std::fflush(file);
  }
  return std::fclose(file) == 0 && written;
}

bool ReadIndividualLine(std::FILE* file, std::string& line) {
  line.clear();
  int c = std::getc(file);
  if (c == EOF) return false;
  while (c != EOF && c != '\n') {
    // Excess characters are still consumed, so the next call starts on a new line.
    if (static_cast<int>(line.size()) < kIndividualLineLength) line.push_back(static_cast<char>(c));
    c = std::getc(file);
  }
  if (std::ferror(file)) return false;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return true;
}

bool ReadIndividualFile(const std::string& path, CWeightGenome& genome) {
  std::FILE* file = std::fopen(path.c_str(), "r");
  if (file == nullptr) return false;
  bool complete = true;
  std::string line;
  for (int i = 0; i < genome.GeneCount; ++i) {
    if (!ReadIndividualLine(file, line)) {
      complete = false;
      break;
    }
    genome.SetGene(i, DecimalAtof(line.c_str()));
  }
  std::fclose(file);
  return complete;
}
