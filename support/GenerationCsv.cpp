/*
 * Builds the text of a generation log and appends it to a CSV file line by line. The file is
 * opened and closed for each line, so no handle is kept between generations and finished rows are
 * already handed to the system if the host stops. Header and rows meet in one file only when the
 * caller passes the same log name and folder to both.
 */
#include "GenerationCsv.h"

#include <cinttypes>
#include <cstdio>
#include <vector>

#include "PluginConfig.h"

namespace {

// printf into a string of whatever length the text needs.
template <class... Args>
std::string Format(const char* format, Args... args) {
  // The first call only measures. The length leaves out the terminating zero, hence the extra byte
  // in the buffer.
  const int length = std::snprintf(nullptr, 0, format, args...);
  if (length <= 0) return std::string();
  std::vector<char> buffer(static_cast<std::size_t>(length) + 1);
  std::snprintf(buffer.data(), buffer.size(), format, args...);
  return std::string(buffer.data(), static_cast<std::size_t>(length));
}

}  // namespace

bool AppendLine(const std::string& path, const std::string& text) {
  std::FILE* file = std::fopen(path.c_str(), "a");
  if (file == nullptr) return false;
  std::fputs(text.c_str(), file);
  std::fputs("\n", file);
  // Buffered text may reach the file only at closing, so the result of fclose counts too.
  return std::fclose(file) == 0;
}

std::string CsvLogFileName(const std::string& logName) { return logName + ".csv"; }

std::string FormatLogName(std::int64_t seconds) { return Format("%" PRId64, seconds); }

std::string FormatCsvRow(int generation, double average, double sdev, double max, int seconds) {
  return Format("%d, %f, %f, %f, %d ", generation, average, sdev, max, seconds);
}

std::string FormatDouble(const char* format, double value) { return Format(format, value); }

void AppendCsvHeader(const std::string& logName, const std::string& folder) {
  AppendLine(FolderFile(folder, CsvLogFileName(logName)), kCsvHeader);
}

void AppendCsvRow(const std::string& logName, int generation, double average, double sdev,
                  double max, int seconds, const std::string& folder) {
  AppendLine(FolderFile(folder, CsvLogFileName(logName)),
             FormatCsvRow(generation, average, sdev, max, seconds));
}
