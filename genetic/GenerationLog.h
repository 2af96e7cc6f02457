// The two records a run leaves in its folder (the current directory unless
// the object was told one): the CSV log with one
// row per generation (GenerationCsv.h), and "log", the fitness of every member
// at every boundary. Each write opens its file for appending and closes it
// again; a file that cannot be opened is skipped.
#pragma once

#include <string>

#include "GenerationCsv.h"

// The fitness list's name and its separator line.
inline constexpr const char* kFitnessLogName = "log";
inline constexpr const char* kFitnessLogSeparator = "-----------------";

// A member's fitness as the fitness list writes it ("%f").
std::string FormatFitness(double fitness);

// Into the fitness list in `folder` (empty: the current directory).
void AppendFitnessLine(double fitness, const std::string& folder = "");
void AppendFitnessSeparator(const std::string& folder = "");
