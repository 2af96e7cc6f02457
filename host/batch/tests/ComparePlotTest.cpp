// compare.png from made-up parameter sets: the axis fitted to the means, the
// bands drawn within it and marked where it cut them, and replicates as thin
// lines for a set of fewer than three.
#include <gtest/gtest.h>

#include <QImage>
#include <cstdlib>
#include <filesystem>

#include "BatchPlots.h"
#include "BatchTestSupport.h"

namespace {

// A set of `replicates` logs over 10 generations: replicate k's best is
// level + spread * (k - middle) + g, its average half of that.
CParameterSet MadeUpSet(const std::string& name, std::size_t replicates, double level,
                        double spread) {
  CParameterSet set;
  set.Name = name;
  for (std::size_t k = 0; k < replicates; ++k) {
    std::vector<CGenerationRow> log;
    const double offset = spread * (static_cast<double>(k) - 0.5 * (replicates - 1.0));
    for (int g = 1; g <= 10; ++g)
      log.push_back({g, (level + offset + g) * 0.5, 1.0, level + offset + g, 0});
    set.Replicates.push_back(log);
    set.FinalBest.push_back(log.back().Max);
  }
  for (int g = 1; g <= 10; ++g) {
    std::vector<double> best, average;
    for (const auto& log : set.Replicates) {
      best.push_back(log[g - 1].Max);
      average.push_back(log[g - 1].Average);
    }
    set.Generations.push_back({g, MeanWithBand(best), MeanWithBand(average)});
  }
  return set;
}

// A 2 x 3 sweep, three replicates each; one set's replicates far apart.
std::vector<CParameterSet> TwoByThree() {
  std::vector<CParameterSet> sets;
  for (const char* rate : {"0.01", "0.05"})
    for (const char* number : {"1", "2", "3"}) {
      const bool wide = std::string(rate) == "0.05" && std::string(number) == "3";
      sets.push_back(MadeUpSet(std::string("MutationsRate=") + rate + "_MutationsNumber=" + number,
                               3, 100.0 + 10.0 * sets.size(), wide ? 400.0 : 2.0));
    }
  return sets;
}

TEST(ComparePlot, TheAxisFitsTheMeansAndTheBandsStayWithinIt) {
  const std::vector<CParameterSet> sets = TwoByThree();
  const CCompareLayout l = LayOutComparePlot(sets);
  ASSERT_EQ(l.Sets.size(), 6u);
  // The means: from 50.5 (average, first set) to 160 (best, last set).
  EXPECT_LE(l.Lo, 50.5);
  EXPECT_GE(l.Hi, 160.0);
  // Fitted: the wide set's band (about +-1000) does not stretch the axis.
  EXPECT_LT(l.Hi - l.Lo, 300.0);
  EXPECT_TRUE(l.AnyCut);
  for (std::size_t i = 0; i < sets.size(); ++i) {
    SCOPED_TRACE(sets[i].Name);
    EXPECT_TRUE(l.Sets[i].Bands);
    ASSERT_EQ(l.Sets[i].Best.size(), 10u);
    bool cut = false;
    for (const auto* edges : {&l.Sets[i].Best, &l.Sets[i].Average})
      for (const CCompareEdge& e : *edges) {
        EXPECT_GE(e.Lo, l.Lo);
        EXPECT_LE(e.Hi, l.Hi);
        EXPECT_LE(e.Lo, e.Hi);
        cut = cut || e.CutLow || e.CutHigh;
      }
    // Only the wide set is cut, and it is cut on both sides.
    EXPECT_EQ(cut, i == 5);
  }
  EXPECT_TRUE(l.Sets[5].Best[0].CutLow && l.Sets[5].Best[0].CutHigh);
  // A band the axis did not cut is the confidence band itself.
  const CMeanBand& first = sets[0].Generations[0].Best;
  EXPECT_DOUBLE_EQ(l.Sets[0].Best[0].Lo, first.Mean - first.HalfWidth);
  EXPECT_DOUBLE_EQ(l.Sets[0].Best[0].Hi, first.Mean + first.HalfWidth);
}

TEST(ComparePlot, FewerThanThreeReplicatesDrawNoBandAndFitTheAxisToTheReplicates) {
  std::vector<CParameterSet> sets{MadeUpSet("Gain=1", 2, 100.0, 300.0),
                                  MadeUpSet("Gain=2", 3, 100.0, 1.0)};
  const CCompareLayout l = LayOutComparePlot(sets);
  EXPECT_FALSE(l.Sets[0].Bands);
  EXPECT_TRUE(l.Sets[0].Best.empty());
  EXPECT_TRUE(l.Sets[1].Bands);
  EXPECT_FALSE(l.AnyCut);
  // The two replicates' best lie at 100 -+ 150 + g: both inside the axis.
  EXPECT_LE(l.Lo, -49.0);
  EXPECT_GE(l.Hi, 260.0);
}

TEST(ComparePlot, ThePictureKeepsItsBandsInsideTheFrame) {
  const std::string dir = batchtest::FreshFolder("compare-plot");
  const std::string path = dir + "/compare.png";
  std::string error;
  ASSERT_TRUE(SaveComparePlot(TwoByThree(), "sweep: the conditions compared", path, error))
      << error;
  QImage image(QString::fromStdString(path));
  ASSERT_FALSE(image.isNull());
  EXPECT_EQ(image.width(), 900);
  // Between the legend row and the frame's top edge no band colour shows:
  // the wide band, cut at the axis, does not spill above the frame. (Text,
  // grid and frame are grey; every band has a hue.)
  int frameTop = -1;
  for (int y = 56; y < image.height() && frameTop < 0; ++y)
    if (qGray(image.pixel(image.width() / 2, y)) < 200) frameTop = y;
  ASSERT_GT(frameTop, 56);
  ASSERT_LT(frameTop, 90);
  const auto hued = [](QRgb c) {
    return std::abs(qRed(c) - qGreen(c)) > 8 || std::abs(qGreen(c) - qBlue(c)) > 8;
  };
  for (int y = 54; y < frameTop; ++y)
    for (int px = 100; px < image.width() - 40; ++px)
      ASSERT_FALSE(hued(image.pixel(px, y))) << px << "," << y;
  // Inside the frame the bands and curves do show.
  EXPECT_TRUE(hued(image.pixel(image.width() / 2, frameTop + 10)));
}

}  // namespace
