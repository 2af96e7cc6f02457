#include "RecurrentNet.h"

#include <cmath>
#include <new>

// Weight layout, I inputs, O outputs, H hidden:
//   h * (I + O) + j       activation j (input or fed-back output) -> hidden h
//   (I + O + o) * H + k   hidden k -> output o
//   (I + 2O) * H + h      bias of hidden h
//   (I + 2O) * H + H + o  bias of output o
CRecurrentNet::CRecurrentNet(int inputs, int hidden, int outputs)
    : Inputs(inputs),
      Hidden(hidden),
      Outputs(outputs),
      WeightCount((inputs + 2 * outputs + 1) * hidden + outputs),
      NeuronCount(inputs + hidden + outputs) {
  // Value-initialised: the fed-back outputs start at 0.0.
  Activations = new (std::nothrow) double[NeuronCount]();
  Weights = new (std::nothrow) double[WeightCount]();
  Biases = Weights != nullptr ? Weights + (Inputs + 2 * Outputs) * Hidden : nullptr;
}

CRecurrentNet::~CRecurrentNet() {
  delete[] Activations;
  delete[] Weights;
}

void CRecurrentNet::Compute(const double* input, double* output) {
  if (Activations == nullptr || Weights == nullptr) return;
  const int I = Inputs, O = Outputs, H = Hidden;
  for (int i = 0; i < I; ++i) Activations[i] = input[i];
  for (int h = 0; h < H; ++h) {
    double sum = Biases[h];
    for (int j = 0; j < I + O; ++j) sum = sum + Weights[h * (I + O) + j] * Activations[j];
    Activations[I + O + h] = std::tanh(sum);
  }
  for (int o = 0; o < O; ++o) {
    double sum = Biases[H + o];
    for (int k = 0; k < H; ++k) sum = sum + Weights[(I + O + o) * H + k] * Activations[I + O + k];
    const double value = std::tanh(sum);
    Activations[I + o] = value;
    output[o] = value;
  }
}
