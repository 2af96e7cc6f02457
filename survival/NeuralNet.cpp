/*
 * Maps 1-based indices onto 0-based arrays and multiplies inputs by weights. Both counts start at
 * 0, so until they are set, element writes are dropped and reads give kMissing.
 */
#include "NeuralNet.h"

CNeuralNet::CNeuralNet() {
  Inputs.fill(0.0);
  Outputs.fill(0.0);
  for (auto& row : Weights) row.fill(0.0);
}

void CNeuralNet::SetNumInputs(unsigned n) {
  // Nothing is cleared: values beyond a smaller count stay stored and count again when it grows.
  if (n >= 1 && n <= kCapacity) NumInputs = n;
}

void CNeuralNet::SetNumOutputs(unsigned m) {
  if (m >= 1 && m <= kCapacity) NumOutputs = m;
}

void CNeuralNet::SetInput(unsigned i, double v) {
  if (IsInput(i)) Inputs[i - 1] = v;
}

double CNeuralNet::GetInput(unsigned i) const { return IsInput(i) ? Inputs[i - 1] : kMissing; }

double CNeuralNet::GetOutput(unsigned j) const { return IsOutput(j) ? Outputs[j - 1] : kMissing; }

void CNeuralNet::SetOutput(unsigned j, double v) {
  if (IsOutput(j)) Outputs[j - 1] = v;
}

void CNeuralNet::SetWeight(unsigned i, unsigned j, double v) {
  if (IsInput(i) && IsOutput(j)) Weights[i - 1][j - 1] = v;
}

double CNeuralNet::GetWeight(unsigned i, unsigned j) const {
  return IsInput(i) && IsOutput(j) ? Weights[i - 1][j - 1] : kMissing;
}

void CNeuralNet::Compute() {
  for (unsigned j = 0; j < NumOutputs; ++j) {
    double sum = 0.0;
    // Kept in index order, as another order could change the last bits of the sum.
    for (unsigned i = 0; i < NumInputs; ++i) sum = sum + Weights[i][j] * Inputs[i];
    Outputs[j] = sum;
  }
}
