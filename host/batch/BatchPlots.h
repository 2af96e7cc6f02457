// The batch's pictures: per parameter set the mean best and mean average
// fitness per generation with their 95 % confidence bands over the
// replicates, a box plot of the sets' final best fitness with the points,
// and the sets' curves side by side on one axis (compare.png).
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

// The comparison's axis and what it draws of each set: the axis is fitted
// to the sets' mean curves (and to the replicates drawn in place of a band);
// a band is drawn within the axis and marked where the axis cuts it. A set
// of fewer than kCompareBandReplicates replicates gets no band: each of its
// replicates is drawn as a thin line.
inline constexpr std::size_t kCompareBandReplicates = 3;
struct CCompareEdge {
  int Generation = 0;
  double Lo = 0.0, Hi = 0.0;  // the band as drawn, within the axis
  bool CutLow = false, CutHigh = false;
};
struct CCompareSet {
  bool Bands = false;
  std::vector<CCompareEdge> Best, Average;  // empty without bands
};
struct CCompareLayout {
  double Lo = 0.0, Hi = 1.0;  // the axis
  std::vector<CCompareSet> Sets;
  bool AnyCut = false;
};
CCompareLayout LayOutComparePlot(const std::vector<CParameterSet>& sets);

bool SaveComparePlot(const std::vector<CParameterSet>& sets, const std::string& title,
                     const std::string& path, std::string& error);
