// A genome as a plain bit string (bit p is bit p mod 8 of byte p div 8) and
// the genetic operators on it: copy, mutation by bit flips, crossover.
#pragma once

class CRandom;

class CGenome {
 public:
  // Operators draw from random, the generator of the plug-in object that owns
  // the genome; it must outlive the genome.
  explicit CGenome(CRandom& random) : Random(&random) {}
  CGenome(const CGenome&) = delete;
  CGenome& operator=(const CGenome&) = delete;

  virtual void Init() {}
  virtual ~CGenome() = default;
  virtual void Randomize() {}
  // Copies the source's bytes into this genome (both the same size).
  virtual void CopyFrom(CGenome& source);
  // Inverts bits at random steps of 0 to gap - 1; gap below 1 does nothing.
  virtual void Mutate(int gap);
  // Mutate with gap 2 / rate: rate is roughly the fraction of bits inverted.
  virtual void MutateWithRate(double rate);
  // Exchanges alternate segments between random cut points with other.
  virtual void Crossover(CGenome& other, int gap);
  // Crossover with gap bitCount * (1 - rate).
  virtual void CrossoverWithRate(CGenome& other, double rate);
  virtual unsigned char* GetData() = 0;
  virtual int GetSizeInBytes() = 0;

  CRandom* Random;
};
