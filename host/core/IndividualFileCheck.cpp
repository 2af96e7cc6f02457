#include "IndividualFileCheck.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "RegularFile.h"

namespace {

// An individual file of far more genes than any network has.
constexpr std::size_t kMaxIndividualBytes = std::size_t{16} << 20;

// A gene as the plug-ins write it: a finite number, then a comma.
bool IsGeneLine(std::string line) {
  if (!line.empty() && line.back() == '\r') line.pop_back();
  if (line.size() < 2 || line.back() != ',') return false;
  line.pop_back();
  char* end = nullptr;
  errno = 0;
  const double v = std::strtod(line.c_str(), &end);
  return end == line.c_str() + line.size() && errno != ERANGE && std::isfinite(v);
}

}  // namespace

bool CheckIndividualFile(const std::string& path, std::string& reason) {
  std::string text;
  CReadProblem problem;
  if (!ReadRegularFile(path, kMaxIndividualBytes, text, problem)) {
    reason = problem.What;
    return false;
  }
  if (text.empty()) {
    reason = "the file is empty";
    return false;
  }
  if (text.back() != '\n') {
    reason = "its last line is cut short";
    return false;
  }
  std::size_t number = 1;
  for (std::size_t from = 0; from < text.size(); ++number) {
    const std::size_t to = text.find('\n', from);
    if (!IsGeneLine(text.substr(from, to - from))) {
      reason = "line " + std::to_string(number) + " is not a gene";
      return false;
    }
    from = to + 1;
  }
  return true;
}
