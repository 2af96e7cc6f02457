// The controller network: inputs and the fed-back outputs drive a tanh hidden
// layer, which drives the tanh outputs (the two wheel speeds).
#pragma once

class CRecurrentNet {
 public:
  CRecurrentNet(int inputs, int hidden, int outputs);
  virtual ~CRecurrentNet();
  CRecurrentNet(const CRecurrentNet&) = delete;
  CRecurrentNet& operator=(const CRecurrentNet&) = delete;

  // Reads Inputs doubles from input, writes Outputs doubles to output.
  void Compute(const double* input, double* output);

  int Inputs;
  int Hidden;
  int Outputs;
  double* Activations;  // inputs, fed-back outputs, hidden units
  double* Weights;      // see the index layout in RecurrentNet.cpp
  double* Biases;       // into Weights, at (Inputs + 2 * Outputs) * Hidden
  int WeightCount;      // (Inputs + 2 * Outputs + 1) * Hidden + Outputs
  int NeuronCount;      // Inputs + Hidden + Outputs
};
