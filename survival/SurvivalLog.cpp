/*
 * Reduces a population's fitness values to one CSV row in two passes, since the deviation needs
 * the finished average.
 */
#include "SurvivalLog.h"

#include <cmath>

#include "GenerationCsv.h"
#include "SurvivalPopulation.h"

void CSurvivalLog::Open(std::int64_t now, const std::string& folder) {
  Folder = folder;
  LogName = FormatLogName(now);
  AppendCsvHeader(LogName, Folder);
  GenerationStart = now;
}

void CSurvivalLog::Write(int generation, const CSurvivalPopulation& population, std::int64_t now) {
  if (!IsOpen()) return;
  const int n = population.GetSize();
  double sum = 0.0;
  // Starting from a real fitness keeps the maximum right even if all are negative.
  double max = n > 0 ? population.GetFitness(0) : 0.0;
  for (int i = 0; i < n; ++i) {
    const double f = population.GetFitness(i);
    sum += f;
    if (f > max) max = f;
  }
  const double average = n > 0 ? sum / n : 0.0;
  double squares = 0.0;
  for (int i = 0; i < n; ++i) {
    const double d = population.GetFitness(i) - average;
    squares += d * d;
  }
  // Fitness 1 and 3 give squares 2 and sqrt(2 / 1), about 1.41; one individual would divide by
  // zero.
  const double sdev = n > 1 ? std::sqrt(squares / (n - 1)) : 0.0;
  AppendCsvRow(LogName, generation, average, sdev, max, static_cast<int>(now - GenerationStart),
               Folder);
  // The next row's seconds count from here.
  GenerationStart = now;
}
