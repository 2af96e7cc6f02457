/*
 * Writes fitness values as text with six decimals, so 0.5 becomes 0.500000, and separator lines to
 * one shared list.
 */
#include "GenerationLog.h"

#include "PluginConfig.h"

std::string FormatFitness(double fitness) { return FormatDouble("%f", fitness); }

void AppendFitnessLine(double fitness, const std::string& folder) {
  AppendLine(FolderFile(folder, kFitnessLogName), FormatFitness(fitness));
}

void AppendFitnessSeparator(const std::string& folder) {
  AppendLine(FolderFile(folder, kFitnessLogName), kFitnessLogSeparator);
}
