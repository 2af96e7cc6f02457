/*
 * Reads generation logs and works out which rows a run has added. GenerationLogBaseline is taken
 * before the run and NewGenerationRows is called after it on the same folder; both list the logs
 * afresh and match them by bare file name. Sizes decide which logs are read again, and row counts
 * decide where the new rows start.
 */
#include "GenerationLogReader.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>

bool IsGenerationLogName(const std::string& name) {
  // The length test keeps size() - 4 from wrapping and turns away a bare ".csv", whose empty digit
  // range all_of would accept.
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

namespace {

std::string FileName(const std::string& path) {
  return std::filesystem::path(path).filename().string();
}

}  // namespace

CLogBaseline GenerationLogBaseline(const std::string& dir) {
  CLogBaseline out;
  for (const std::string& f : FindGenerationLogs(dir)) {
    std::vector<CGenerationRow> rows;
    ReadGenerationLog(f, rows);
    std::error_code ec;
    const std::uintmax_t bytes = std::filesystem::file_size(f, ec);
    out[FileName(f)] = {rows.size(), ec ? 0 : bytes};
  }
  return out;
}

std::vector<CGenerationRow> NewGenerationRows(const std::string& dir, const CLogBaseline& before,
                                              bool* touched) {
  std::vector<CGenerationRow> out;
  bool changed = false;
  for (const std::string& f : FindGenerationLogs(dir)) {
    const auto old = before.find(FileName(f));
    std::error_code ec;
    const std::uintmax_t bytes = std::filesystem::file_size(f, ec);
    // A log that is absent from the baseline, or whose size can't be had, is read in any case.
    if (old != before.end() && !ec && bytes == old->second.Bytes) continue;
    changed = true;
    std::vector<CGenerationRow> rows;
    ReadGenerationLog(f, rows);
    // With 10 rows before and 13 now, the last 3 are new. The min keeps the start within a log
    // that has shrunk: 10 before and 4 now gives none, though the log still counts as touched.
    const std::size_t skip = old == before.end() ? 0 : std::min(old->second.Rows, rows.size());
    out.insert(out.end(), rows.begin() + static_cast<std::ptrdiff_t>(skip), rows.end());
  }
  if (touched) *touched = changed;
  return out;
}
