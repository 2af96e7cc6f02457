// One candidate of the survival plug-in's genetic algorithm: a bit-string
// genome of '0'/'1' characters with its rank and fitness.
#pragma once

#include <string>

#include "SurvivalRandom.h"

class CSurvivalIndividual {
 public:
  // Longest genome an individual builds; longer ones are refused.
  static constexpr int kMaxLength = 65536;
  // Draws below this give a '1' when randomizing.
  static constexpr int kOneBelow = 16383;

  // Length 1, genome "0", rank 0, fitness 0.0, gene width 0.
  CSurvivalIndividual() = default;
  // The same, and reseeds the generator as the creation of an individual does.
  explicit CSurvivalIndividual(CSurvivalRandom& random);
  virtual ~CSurvivalIndividual() = default;
  CSurvivalIndividual(const CSurvivalIndividual&) = default;
  CSurvivalIndividual& operator=(const CSurvivalIndividual&) = default;

  bool SetLength(int length);
  int GetLength() const { return Length; }
  bool SetGeneWidth(int width);
  int GetGeneWidth() const { return GeneWidth; }

  // Genome becomes Length random characters: '1' for a draw below 16383, else '0'.
  bool Randomize(CSurvivalRandom& random);
  // Genome becomes Length copies of c.
  bool Fill(char c);
  // '0' <-> '1'; any other character becomes '?'.
  static char Flip(char c);
  // Writes this genome, each character flipped with probability rate, into
  // target (which may be this). A rate of exactly -1.0 means 1 / Length.
  bool Mutate(CSurvivalIndividual& target, float rate, CSurvivalRandom& random) const;
  // Gene g (from 1) read as a binary number, most significant character first;
  // only '1' counts; characters past the genome's end are absent.
  int GetGene(int g) const;
  // One-point crossover with other at point (see the .cpp); the children get
  // this individual's length, their rank, fitness and gene width stay. Either
  // child may be this individual or other.
  bool Crossover(int point, const CSurvivalIndividual& other, CSurvivalIndividual& child1,
                 CSurvivalIndividual& child2) const;
  // Takes the length and genome of other; rank, fitness and gene width stay.
  CSurvivalIndividual Assign(const CSurvivalIndividual& other);

  // One genome character; reads past the end give '?', writes there are ignored.
  bool SetChar(int index, char c);
  char GetChar(int index) const;
  const std::string& GetGenome() const { return Genome; }

  void SetFitness(float fitness) { Fitness = fitness; }
  float GetFitness() const { return Fitness; }
  void SetRank(int rank) { Rank = rank; }
  int GetRank() const { return Rank; }

 private:
  int Rank = 0;
  float Fitness = 0.0f;
  std::string Genome = "0";
  int Length = 1;
  int GeneWidth = 0;
};
