// The two records a run leaves in the current directory: the CSV log with one
// row per generation, and "log", the fitness of every member at every boundary.
// Each write opens its file for appending and closes it again; a file that
// cannot be opened is skipped.
#pragma once

#include <cstdint>
#include <string>

// The fitness list's name and its separator line.
inline constexpr const char* kFitnessLogName = "log";
inline constexpr const char* kFitnessLogSeparator = "-----------------";
inline constexpr const char* kCsvHeader = "\"Generation\",\"Average\",\"SDev\",\"Max\",\"sec\"";

// Appends text and a line end to the file at path; false when it can't be opened.
bool AppendLine(const std::string& path, const std::string& text);

// The CSV log's file name for a log name (the construction time).
std::string CsvLogFileName(const std::string& logName);
// "%d" of the seconds.
std::string FormatLogName(std::int64_t seconds);
// One CSV row, without the line end.
std::string FormatCsvRow(int generation, double average, double sdev, double max, int seconds);
// A member's fitness as the fitness list writes it ("%f").
std::string FormatFitness(double fitness);

void AppendCsvHeader(const std::string& logName);
void AppendCsvRow(const std::string& logName, int generation, double average, double sdev,
                  double max, int seconds);
void AppendFitnessLine(double fitness);
void AppendFitnessSeparator();
