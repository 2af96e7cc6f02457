/*
 * Turns fitness values into text and appends each, or the separator, as one line.
 */
#include "GenerationLog.h"

std::string FormatFitness(double fitness) { return FormatDouble("%f", fitness); }

void AppendFitnessLine(double fitness) { AppendLine(kFitnessLogName, FormatFitness(fitness)); }

void AppendFitnessSeparator() { AppendLine(kFitnessLogName, kFitnessLogSeparator); }
