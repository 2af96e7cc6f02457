// The batch's pictures: per parameter set the mean best and mean average
// fitness per generation with their 95 % confidence bands over the
// replicates, and a box plot of the sets' final best fitness with the points.
#pragma once

#include <string>
#include <vector>

#include "BatchResults.h"

bool SaveSetFitnessPlot(const CParameterSet& set, const std::string& title, const std::string& path,
                        std::string& error);

bool SaveFinalBestBoxPlot(const std::vector<CParameterSet>& sets, const std::string& title,
                          const std::string& path, std::string& error);

// Per condition: each replicate's share of trials that lasted their full
// time (points, the mean as a bar) against the left axis, and each
// replicate's mean fitness (points, the mean as a bar) against the right.
bool SaveRobustnessPlot(const std::vector<CRobustnessCondition>& conditions,
                        const std::string& title, const std::string& path, std::string& error);
