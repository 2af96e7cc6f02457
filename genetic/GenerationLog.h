// The two records a run leaves in the current directory: the CSV log with one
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

void AppendFitnessLine(double fitness);
void AppendFitnessSeparator();
