// The generation log every learning plug-in writes into its folder (the
// current directory unless told one, see PluginConfig.h): a CSV file named after a number of
// seconds, a quoted header, then one row per generation
// ("Generation","Average","SDev","Max","sec").
#pragma once

#include <cstdint>
#include <string>

inline constexpr const char* kCsvHeader = "\"Generation\",\"Average\",\"SDev\",\"Max\",\"sec\"";

// Appends text and a line end to the file at path; false when it can't be opened.
bool AppendLine(const std::string& path, const std::string& text);

// The CSV log's file name for a log name (the construction time).
std::string CsvLogFileName(const std::string& logName);
// "%d" of the seconds.
std::string FormatLogName(std::int64_t seconds);
// One CSV row, without the line end.
std::string FormatCsvRow(int generation, double average, double sdev, double max, int seconds);
// printf of one value ("%f" of a large number can be several hundred characters long).
std::string FormatDouble(const char* format, double value);

// Into the log of that name in `folder` (FolderFile; empty: the current directory).
void AppendCsvHeader(const std::string& logName, const std::string& folder = "");
void AppendCsvRow(const std::string& logName, int generation, double average, double sdev,
                  double max, int seconds, const std::string& folder = "");
