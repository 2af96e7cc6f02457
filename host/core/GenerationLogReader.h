// Reads the learning plug-in's generation log: CSV files named by a decimal
// number of seconds, a quoted header line, then one row per generation,
// "Generation, Average, SDev, Max, sec".
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct CGenerationRow {
  int Generation = 0;
  double Average = 0.0;
  double SDev = 0.0;
  double Max = 0.0;
  int Seconds = 0;
};

// Whether a file name looks like a generation log: digits, then ".csv".
bool IsGenerationLogName(const std::string& name);

// Generation logs in a folder, sorted by name.
std::vector<std::string> FindGenerationLogs(const std::string& dir);

// The rows of a log; header lines and lines that are not rows are skipped.
// False when the file can't be read.
bool ReadGenerationLog(const std::string& path, std::vector<CGenerationRow>& rows);

// All rows of all logs in a folder, in file order.
std::vector<CGenerationRow> ReadGenerationLogs(const std::string& dir);

// What a folder's logs held before a run: by file name, rows and bytes. A run
// in a folder that already holds logs counts only what it adds.
struct CLogState {
  std::size_t Rows = 0;
  std::uintmax_t Bytes = 0;
};
using CLogBaseline = std::map<std::string, CLogState>;
CLogBaseline GenerationLogBaseline(const std::string& dir);

// The rows added to a folder's logs since `before`, in file order; touched
// tells whether a log was created or written to since.
std::vector<CGenerationRow> NewGenerationRows(const std::string& dir, const CLogBaseline& before,
                                              bool* touched = nullptr);
