/*
 * Checks the network's sizes, its one-based access and its weighted sum through the public methods
 * alone. The fixture starts each test with 10 inputs and 2 outputs, while the first test
 * configures a bare network itself. Results are compared exactly, which works because the chosen
 * values and their sums have no rounding the tests do not expect.
 */
#include <gtest/gtest.h>

#include "NeuralNet.h"

namespace {

// What a getter returns outside the configured range, distinct from the 0.0 of an element that
// exists but was never set.
constexpr double kMissing = -1000000.0;

class SurvivalNeuralNetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Net.SetNumInputs(10);
    Net.SetNumOutputs(2);
  }
  CNeuralNet Net;
};

TEST(SurvivalNeuralNetFresh, HasNoElementsUntilConfigured) {
  CNeuralNet net;
  EXPECT_EQ(net.GetNumInputs(), 0u);
  EXPECT_EQ(net.GetNumOutputs(), 0u);
  EXPECT_EQ(net.GetInput(1), kMissing);
  EXPECT_EQ(net.GetOutput(1), kMissing);
  EXPECT_EQ(net.GetWeight(1, 1), kMissing);
  net.SetNumInputs(100);
  net.SetNumOutputs(100);
  EXPECT_EQ(net.GetInput(100), 0.0);
  EXPECT_EQ(net.GetOutput(100), 0.0);
  EXPECT_EQ(net.GetWeight(100, 100), 0.0);
  EXPECT_EQ(net.GetWeight(1, 1), 0.0);
}

TEST_F(SurvivalNeuralNetTest, SizesOutsideOneToHundredAreIgnored) {
  // 0 and 101 lie just outside the limits; 4000000000 would turn negative if it were handled as a
  // 32-bit signed number.
  for (unsigned n : {0u, 101u, 4000000000u}) {
    SCOPED_TRACE(n);
    Net.SetNumInputs(n);
    Net.SetNumOutputs(n);
    EXPECT_EQ(Net.GetNumInputs(), 10u);
    EXPECT_EQ(Net.GetNumOutputs(), 2u);
  }
}

TEST_F(SurvivalNeuralNetTest, ReadsAndWritesOnlyInsideTheOneBasedRanges) {
  struct Case {
    const char* Name;
    unsigned I, J;
    bool Valid;
  } weights[] = {
      {"first", 1, 1, true},
      {"last", 10, 2, true},
      {"output 3", 10, 3, false},
      {"input 11", 11, 1, false},
      {"input 0", 0, 1, false},
      {"output 0", 1, 0, false},
      {"negative wraps", static_cast<unsigned>(-1), 1, false},
  };
  for (const Case& c : weights) {
    SCOPED_TRACE(c.Name);
    // The write comes first, so an invalid pair shows both that it is ignored and that reading it
    // gives kMissing.
    Net.SetWeight(c.I, c.J, 0.25);
    EXPECT_EQ(Net.GetWeight(c.I, c.J), c.Valid ? 0.25 : kMissing);
  }
  struct Index {
    unsigned I;
    bool Valid;
  } inputs[] = {{0, false}, {1, true}, {10, true}, {11, false}, {100, false}};
  for (const Index& c : inputs) {
    SCOPED_TRACE(c.I);
    Net.SetInput(c.I, 3.5);
    EXPECT_EQ(Net.GetInput(c.I), c.Valid ? 3.5 : kMissing);
    // Still 0.0 after SetInput with the same index, so inputs and outputs do not share storage.
    // Index 10 is valid only as an input.
    EXPECT_EQ(Net.GetOutput(c.I), c.I >= 1 && c.I <= 2 ? 0.0 : kMissing);
    Net.SetOutput(c.I, -4.5);
    EXPECT_EQ(Net.GetOutput(c.I), c.I >= 1 && c.I <= 2 ? -4.5 : kMissing);
  }
}

TEST_F(SurvivalNeuralNetTest, ComputeSumsWeightedInputsWithoutSquashing) {
  for (unsigned i = 1; i <= 10; ++i) {
    Net.SetInput(i, static_cast<double>(i));
    Net.SetWeight(i, 1, 1.0);
    Net.SetWeight(i, 2, i % 2 == 0 ? -2.0 : 0.5);
  }
  // Writes outside the ranges reach nothing that Compute reads.
  Net.SetInput(11, 1e9);
  Net.SetWeight(11, 1, 1e9);
  Net.Compute();
  // 1 + 2 + ... + 10 = 55. Below, the even inputs add up to 30 and the odd ones to 25, giving
  // -47.5.
  EXPECT_EQ(Net.GetOutput(1), 55.0);
  EXPECT_EQ(Net.GetOutput(2), -2.0 * 30.0 + 0.5 * 25.0);
  EXPECT_EQ(Net.GetOutput(3), kMissing);
}

TEST_F(SurvivalNeuralNetTest, ComputeAddsInIndexOrder) {
  // 1e16 + 1 + 1 - 1e16 is 0 in index order, 2 in any order that adds the ones first.
  const double values[] = {1e16, 1.0, 1.0, -1e16};
  Net.SetNumInputs(4);
  for (unsigned i = 1; i <= 4; ++i) {
    Net.SetInput(i, values[i - 1]);
    Net.SetWeight(i, 1, 1.0);
  }
  Net.Compute();
  // Doubles near 1e16 lie 2 apart, so each 1.0 added on its own is rounded away.
  EXPECT_EQ(Net.GetOutput(1), 0.0);
}

}  // namespace
