/*
 * Pins down the memory layout and arithmetic of the recurrent network with hand-set weights.
 * Weights 0 to 29 feed the three hidden units from 8 inputs and 2 fed-back outputs, 30 to 35 feed
 * the outputs, and 36 to 40 are the biases. Activations hold the inputs first, then the outputs,
 * then the hidden units. Results are compared exactly, so the order of additions matters too.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Opaque.h"
#include "RecurrentNet.h"

namespace {

TEST(GeneticNet, SizesOfTheStandardNetwork) {
  CRecurrentNet net(8, 3, 2);
  // 3 * (8 + 2) + 2 * 3 + 3 + 2 = 41, with the 5 biases last, from index 36.
  EXPECT_EQ(net.WeightCount, 41);
  EXPECT_EQ(net.NeuronCount, 13);
  EXPECT_EQ(net.Biases - net.Weights, 36);
  for (int i = 0; i < net.NeuronCount; ++i) EXPECT_EQ(net.Activations[i], 0.0) << i;
}

// One weight set at a time shows which activation feeds which unit.
struct CWeightCase {
  const char* Name;
  int Weight;
  double Value;
  int Input;  // the input set to 1.0, or -1 for none
  double Out0;
  double Out1;
};

TEST(GeneticNet, EachWeightFeedsItsUnit) {
  // Hidden-to-output weights all 1.0, so a hidden unit shows in both outputs.
  const double t = std::tanh(Opaque(0.5));
  // Hidden unit h reads source j through weight h * 10 + j, so weight 23 joins input 3 to hidden
  // 2. The expected values rely on a new network starting with all weights at zero.
  const CWeightCase cases[] = {
      {"input 0 to hidden 0", 0, 0.5, 0, std::tanh(t), std::tanh(t)},
      {"input 7 to hidden 0", 7, 0.5, 7, std::tanh(t), std::tanh(t)},
      {"input 3 to hidden 2", 2 * 10 + 3, 0.5, 3, std::tanh(t), std::tanh(t)},
      {"input 3 is not read by weight 4", 4, 0.5, 3, 0.0, 0.0},
      {"bias of hidden 1", 37, 0.5, -1, std::tanh(t), std::tanh(t)},
      {"bias of output 0", 39, 0.5, -1, t, 0.0},
      {"bias of output 1", 40, 0.5, -1, 0.0, t},
  };
  for (const CWeightCase& c : cases) {
    SCOPED_TRACE(c.Name);
    CRecurrentNet net(8, 3, 2);
    for (int k = 30; k < 36; ++k) net.Weights[k] = 1.0;
    net.Weights[c.Weight] = c.Value;
    double inputs[8] = {};
    if (c.Input >= 0) inputs[c.Input] = 1.0;
    // Starts at 7.0, which tanh cannot produce, so an output left unwritten would show.
    double out[2] = {7.0, 7.0};
    net.Compute(inputs, out);
    EXPECT_EQ(out[0], c.Out0);
    EXPECT_EQ(out[1], c.Out1);
    EXPECT_EQ(net.Activations[8], out[0]);
    EXPECT_EQ(net.Activations[9], out[1]);
    EXPECT_EQ(net.Activations[c.Input >= 0 ? c.Input : 0], c.Input >= 0 ? 1.0 : 0.0);
  }
}

TEST(GeneticNet, HiddenToOutputLayout) {
  CRecurrentNet net(8, 3, 2);
  net.Biases[1] = 0.5;    // only hidden 1 is non-zero
  net.Weights[31] = 1.0;  // hidden 1 -> output 0
  net.Weights[35] = 1.0;  // hidden 2 -> output 1: hidden 2 is 0
  const double inputs[8] = {};
  double out[2];
  net.Compute(inputs, out);
  EXPECT_EQ(out[0], std::tanh(std::tanh(Opaque(0.5))));
  EXPECT_EQ(out[1], 0.0);
  EXPECT_EQ(net.Activations[11], std::tanh(Opaque(0.5)));
}

TEST(GeneticNet, SumsStartAtTheBiasAndAddInIndexOrder) {
  CRecurrentNet net(8, 3, 2);
  const double inputs[8] = {0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8};
  for (int i = 0; i < net.WeightCount; ++i) net.Weights[i] = 0.01 * (i + 1) - 0.2;
  double out[2];
  net.Compute(inputs, out);
  double hidden[3];
  for (int h = 0; h < 3; ++h) {
    double sum = net.Weights[36 + h];
    // Sources 8 and 9 are the fed-back outputs, still 0.0 at the first evaluation.
    for (int j = 0; j < 10; ++j) sum = sum + net.Weights[h * 10 + j] * (j < 8 ? inputs[j] : 0.0);
    hidden[h] = std::tanh(sum);
    EXPECT_EQ(net.Activations[10 + h], hidden[h]);
  }
  for (int o = 0; o < 2; ++o) {
    double sum = net.Weights[39 + o];
    // Output 1 gives (10 + 1) * 3 = 33, so it reads weights 33 to 35.
    for (int k = 0; k < 3; ++k) sum = sum + net.Weights[(10 + o) * 3 + k] * hidden[k];
    EXPECT_EQ(out[o], std::tanh(sum));
  }
}

TEST(GeneticNet, OutputsAreFedBackAtTheNextEvaluation) {
  CRecurrentNet net(8, 3, 2);
  net.Biases[3] = 0.5;    // output 0 = tanh(0.5) at the first evaluation
  net.Weights[8] = 1.0;   // fed-back output 0 -> hidden 0
  net.Weights[30] = 1.0;  // hidden 0 -> output 0
  const double inputs[8] = {};
  double out[2];
  net.Compute(inputs, out);
  const double first = std::tanh(Opaque(0.5));  // hidden 0 saw the starting 0.0
  EXPECT_EQ(out[0], first);
  // Equal inputs now give another result: hidden 0 reads the stored output as 1.0 * first, which
  // reaches output 0 as 0.5 + tanh(first).
  net.Compute(inputs, out);
  EXPECT_EQ(net.Activations[10], std::tanh(first));
  EXPECT_EQ(out[0], std::tanh(0.5 + std::tanh(first)));
}

}  // namespace
