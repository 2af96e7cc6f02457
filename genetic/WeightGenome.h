// The network's genome: one 32-bit gene per weight, stored most significant
// byte first as the Gray code of a two's-complement fixed-point value N / 2^24.
#pragma once

#include "Genome.h"

class CWeightGenome : public CGenome {
 public:
  explicit CWeightGenome(CRandom& random) : CGenome(random) {}
  ~CWeightGenome() override;

  void Randomize() override;
  unsigned char* GetData() override { return Data; }
  int GetSizeInBytes() override { return 4 * GeneCount; }
  // Allocates 4 * geneCount bytes and randomizes them; false when the memory
  // can't be had (the genome is then empty).
  virtual bool Allocate(int geneCount);

  // Gene i's value; 0.0 for an index outside 0 to GeneCount - 1.
  double GetGene(int i) const;
  // Stores value into gene i, truncated toward zero to a multiple of 2^-24
  // and saturated to -128 .. 128 - 2^-24; ignored for an index out of range.
  void SetGene(int i, double value);

  unsigned char* Data = nullptr;
  int GeneCount = 0;
};
