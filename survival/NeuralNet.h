// A single-layer linear network of up to 100 inputs and 100 outputs with
// 1-based indices, no bias and no activation: y(j) = sum of w(i, j) x(i).
#pragma once

#include <array>

class CNeuralNet {
 public:
  static constexpr unsigned kCapacity = 100;
  // What every read of an element that does not exist gives.
  static constexpr double kMissing = -1000000.0;

  CNeuralNet();
  virtual ~CNeuralNet() = default;

  // 1 .. 100; other values are ignored.
  void SetNumInputs(unsigned n);
  void SetNumOutputs(unsigned m);
  unsigned GetNumInputs() const { return NumInputs; }
  unsigned GetNumOutputs() const { return NumOutputs; }

  void SetInput(unsigned i, double v);
  double GetInput(unsigned i) const;
  double GetOutput(unsigned j) const;
  void SetOutput(unsigned j, double v);
  void SetWeight(unsigned i, unsigned j, double v);
  double GetWeight(unsigned i, unsigned j) const;

  // y(j) for j = 1 .. m, each summed in double precision for i = 1 .. n.
  void Compute();

 private:
  bool IsInput(unsigned i) const { return i >= 1 && i <= NumInputs; }
  bool IsOutput(unsigned j) const { return j >= 1 && j <= NumOutputs; }

  std::array<double, kCapacity> Inputs;
  std::array<double, kCapacity> Outputs;
  std::array<std::array<double, kCapacity>, kCapacity> Weights;  // [input][output]
  unsigned NumInputs = 0;
  unsigned NumOutputs = 0;
};
