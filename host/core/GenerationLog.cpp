/*
 * Collects the numeric rows of a folder's generation logs. Directory entries are filtered by name
 * and type, the sorted paths are read one after another, and the rows are appended to a single
 * vector, so a file that can't be opened just adds nothing.
 */
#include "GenerationLog.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>

bool IsGenerationLogName(const std::string& name) {
  if (name.size() < 5 || name.compare(name.size() - 4, 4, ".csv") != 0) return false;
  return std::all_of(name.begin(), name.end() - 4, [](char c) { return c >= '0' && c <= '9'; });
}

std::vector<std::string> FindGenerationLogs(const std::string& dir) {
  std::vector<std::string> out;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
    const std::string name = entry.path().filename().string();
    if (entry.is_regular_file(ec) && IsGenerationLogName(name))
      out.push_back(entry.path().string());
  }
  std::sort(out.begin(), out.end());
  return out;
}

bool ReadGenerationLog(const std::string& path, std::vector<CGenerationRow>& rows) {
  std::ifstream in(path);
  if (!in) return false;
  std::string line;
  while (std::getline(in, line)) {
    CGenerationRow r;
    char tail = 0;
    // A row must give exactly five conversions: "3, 1.5, 0.2, 2.0, 7" does, text after it makes
    // six through tail, and a quoted header makes zero.
    if (std::sscanf(line.c_str(), "%d , %lf , %lf , %lf , %d %c", &r.Generation, &r.Average,
                    &r.SDev, &r.Max, &r.Seconds, &tail) == 5)
      rows.push_back(r);
  }
  return true;
}

std::vector<CGenerationRow> ReadGenerationLogs(const std::string& dir) {
  std::vector<CGenerationRow> rows;
  for (const std::string& f : FindGenerationLogs(dir)) ReadGenerationLog(f, rows);
  return rows;
}
