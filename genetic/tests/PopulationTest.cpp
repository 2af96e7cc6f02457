/*
 * Checks how a robot population is created, stepped from run to run, ranked, bred, logged and
 * resized. The fixture builds 20 members, and Evaluate writes fitness and run counts into them so
 * that no robot has to run. NextIndividual or NewGeneration then crosses the generation boundary.
 * Breeding is compared byte for byte with a replay on a copy of the generator, so the tests depend
 * on the exact order of random draws.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "GenerationLog.h"
#include "Random.h"
#include "RobotPopulation.h"
#include "TempDir.h"

namespace {

using Bytes = std::vector<unsigned char>;

Bytes GenomeBytes(CIndividual* member) {
  unsigned char* data = member->Genome->GetData();
  return Bytes(data, data + member->Genome->GetSizeInBytes());
}

class GeneticPopulationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The log is written by relative name, hence the temporary directory. Net is set before Init,
    // which creates members whose genomes match the network's 41 weights.
    ASSERT_FALSE(Dir.Path().empty());
    Population.Net = &Net;
    Population.Init(4, 1, 1500, 3, 0.5, 0.02, 0.002);
  }
  // Every member evaluated once, member i with fitness f(i).
  template <class F>
  void Evaluate(F fitness) {
    for (int i = 0; i < Population.Count; ++i) {
      auto* member = Population.RobotMember(i);
      member->RunsDone = 1;
      member->Fitness = fitness(i);
    }
  }
  // Population draws from Random and points to Net, so both are declared before it and outlive it.
  CTempWorkingDir Dir;
  CRandom Random;
  CRecurrentNet Net{8, 3, 2};
  CRobotPopulation Population{Random};
};

// Four parents give 20 members: the parents, 2 children for each of the 6 pairs, and 4 mutants. In
// general p parents need p * (p + 1) members.
TEST_F(GeneticPopulationTest, InitCreatesTwentyRandomMembersInDrawOrder) {
  EXPECT_EQ(Population.Count, 20);
  EXPECT_EQ(Population.Parents, 4);
  EXPECT_EQ(Population.Individuals, 4);
  EXPECT_EQ(Population.Runs, 1);
  EXPECT_EQ(Population.MaxRuntime, 1500);
  EXPECT_EQ(Population.MaxAge, 3);
  EXPECT_EQ(Population.CrossoverRate, 0.5);
  EXPECT_EQ(Population.MutationsRate, 0.02);
  EXPECT_EQ(Population.CrossoverMutationsRate, 0.002);
  EXPECT_EQ(Population.Generation, 0);
  EXPECT_FALSE(Population.IsGenerationCompleted());
  // A default-constructed generator starts from the same state as the fixture's, so drawing 20
  // genomes from it in turn must repeat the members' bytes. Reordering the draws in Init breaks
  // this even if the genomes remain random.
  CRandom replay;
  for (int i = 0; i < 20; ++i) {
    CWeightGenome expected(replay);
    ASSERT_TRUE(expected.Allocate(41));
    // 41 genes of 4 bytes each make 164 bytes.
    EXPECT_EQ(GenomeBytes(Population.Members[i]), Bytes(expected.Data, expected.Data + 164)) << i;
    EXPECT_EQ(Population.RobotMember(i)->Fitness, -1e10);
  }
  EXPECT_EQ(Population.Member(-1), nullptr);
  EXPECT_EQ(Population.Member(20), nullptr);
}

TEST_F(GeneticPopulationTest, NextIndividualWrapsOnceBeforeBreeding) {
  Evaluate([](int i) { return double(i); });
  // Members 0 to 2 still lack a run, so stepping on from the last index must wrap to 0 and must
  // not breed yet.
  for (int i = 0; i < 3; ++i) Population.Members[i]->RunsDone = 0;
  Population.Current = 19;
  Population.Tick = 77;
  Population.NextIndividual();
  EXPECT_EQ(Population.Current, 0);
  EXPECT_EQ(Population.Tick, 0);
  EXPECT_EQ(Population.Generation, 0);
  EXPECT_FALSE(Population.IsGenerationCompleted());
  EXPECT_TRUE(Dir.Files().empty());  // nothing logged: no boundary
}

TEST_F(GeneticPopulationTest, RunsThreeEvaluatesEachMemberThreeTimesInARow) {
  Population.Runs = 3;
  std::vector<int> order;
  for (int run = 0; run < 9; ++run) {
    order.push_back(Population.Current);
    Population.Members[Population.Current]->EndRun();
    Population.NextIndividual();
  }
  EXPECT_EQ(order, (std::vector<int>{0, 0, 0, 1, 1, 1, 2, 2, 2}));
}

TEST_F(GeneticPopulationTest, GenerationCompletedLastsForOneCall) {
  std::vector<int> completedAt;
  // The call after run 19 breeds and reports completion. The call after run 20 must clear the flag
  // again, or 20 would be listed too.
  for (int run = 0; run < 24; ++run) {
    Population.Members[Population.Current]->EndRun();
    Population.NextIndividual();
    if (Population.IsGenerationCompleted()) completedAt.push_back(run);
  }
  // 20 runs complete the first generation; then the 16 children need runs.
  EXPECT_EQ(completedAt, std::vector<int>{19});
  EXPECT_EQ(Population.Generation, 1);
  EXPECT_EQ(Population.Current, 8);  // children from 4 on: runs 20..23 were 4..7
}

TEST_F(GeneticPopulationTest, NewGenerationRanksBreedsAndLogsInOrder) {
  // Fitness rises with the index: the ranking reverses the members.
  Evaluate([](int i) { return double(i + 1); });
  std::vector<CIndividual*> before(Population.Members, Population.Members + 20);
  std::vector<Bytes> genomes;
  for (int i = 0; i < 20; ++i) genomes.push_back(GenomeBytes(Population.Members[i]));
  const CRandom generatorBefore = Random;

  Population.NextIndividual();  // Current 0 .. 19, then the second pass breeds
  ASSERT_TRUE(Population.IsGenerationCompleted());
  EXPECT_EQ(Population.Generation, 1);
  EXPECT_EQ(Population.Current, 4);  // the first child

  // Parents keep place, genome and run state; they are the four fittest.
  for (int p = 0; p < 4; ++p) {
    EXPECT_EQ(Population.Members[p], before[19 - p]) << p;
    EXPECT_EQ(GenomeBytes(Population.Members[p]), genomes[19 - p]);
    EXPECT_EQ(Population.RobotMember(p)->Fitness, 20.0 - p);
    EXPECT_EQ(Population.Members[p]->RunsDone, 1);
    EXPECT_EQ(Population.Members[p]->Age, 1);
  }
  // Replays the breeding with the same draws on copies of the parents.
  CRandom replay = generatorBefore;
  std::vector<Bytes> parents;
  for (int p = 0; p < 4; ++p) parents.push_back(genomes[19 - p]);
  // Fills the genome by hand, since random genes drawn from replay would shift all later draws
  // away from the population's.
  auto makeGenome = [&](const Bytes& bytes) {
    auto* genome = new CWeightGenome(replay);
    genome->GeneCount = 41;
    genome->Data = new unsigned char[164];
    std::copy(bytes.begin(), bytes.end(), genome->Data);
    return genome;
  };
  // Children start behind the 4 parents, in the pair order (0,1), (0,2), (0,3), (1,2), (1,3),
  // (2,3): pair (1,2) lands at members 10 and 11.
  int k = 4;
  for (int i = 0; i < 4; ++i) {
    for (int j = i + 1; j < 4; ++j) {
      CWeightGenome* a = makeGenome(parents[i]);
      CWeightGenome* b = makeGenome(parents[j]);
      // Crossover comes first, then a is mutated before b. Another order would spend the same
      // draws on other genes and break the byte comparison.
      a->CrossoverWithRate(*b, 0.5);
      a->MutateWithRate(0.002);
      b->MutateWithRate(0.002);
      EXPECT_EQ(GenomeBytes(Population.Members[k]), Bytes(a->Data, a->Data + 164)) << k;
      EXPECT_EQ(GenomeBytes(Population.Members[k + 1]), Bytes(b->Data, b->Data + 164)) << k;
      // The pair holds exactly the two parents' bits between them.
      const Bytes ca = GenomeBytes(Population.Members[k]);
      const Bytes cb = GenomeBytes(Population.Members[k + 1]);
      int differing = 0;
      // Swapping bits between a pair leaves the XOR of its two genomes equal to that of the
      // parents. Only mutation can change it, and at rate 0.002 that touches few of the 164 bytes,
      // hence the limit of 10.
      for (int x = 0; x < 164; ++x) differing += (ca[x] ^ cb[x]) != (parents[i][x] ^ parents[j][x]);
      EXPECT_LT(differing, 10) << "pair " << i << "," << j;
      delete a;
      delete b;
      k += 2;
    }
  }
  for (int p = 0; p < 4; ++p) {
    CWeightGenome* m = makeGenome(parents[p]);
    m->MutateWithRate(0.02);
    EXPECT_EQ(GenomeBytes(Population.Members[16 + p]), Bytes(m->Data, m->Data + 164)) << p;
    delete m;
  }
  EXPECT_EQ(replay.GetState(), Random.GetState());
  for (int c = 4; c < 20; ++c) {
    EXPECT_EQ(Population.RobotMember(c)->Fitness, -1e10) << c;
    EXPECT_EQ(Population.Members[c]->RunsDone, 0);
    EXPECT_EQ(Population.Members[c]->Age, 0);
  }
  // Statistics of the ranked 20 down to 1.
  EXPECT_EQ(Population.Average, 10.5);
  // The squared deviations sum to 665, and 665 / 19 = 35.
  EXPECT_EQ(Population.SDev, std::sqrt(35.0));
  // The better half has 20 / 2 + 1 = 11 members, fitness 20 to 10. Their squared deviations sum to
  // 110, and 110 / 10 = 11.
  EXPECT_EQ(Population.BetterHalfAverage, 15.0);
  EXPECT_EQ(Population.BetterHalfSDev, std::sqrt(11.0));
  EXPECT_EQ(Population.Max, 20.0);

  std::string expected;
  for (int f = 20; f >= 1; --f) expected += std::to_string(f) + ".000000\n";
  expected += "-----------------\n";
  EXPECT_EQ(ReadFile("log"), expected);
}

// MaxAge is 3 here, so age 3 already counts as expired while age 2 does not. A negative result
// puts the first argument ahead. Expiry is compared before fitness, so an expired 1e6 ranks behind
// a younger 0.001; when both or neither are expired, fitness decides.
TEST_F(GeneticPopulationTest, ExpiredMembersRankBehindYoungerOnes) {
  CIndividual* a = Population.Members[0];
  CIndividual* b = Population.Members[1];
  auto fitness = [](CIndividual* m, double f) { static_cast<CRobotIndividual*>(m)->Fitness = f; };
  struct {
    const char* Name;
    int AgeA, AgeB;
    double FitA, FitB;
    int Sign;
  } const cases[] = {
      {"higher fitness first", 0, 0, 5.0, 1.0, -1},
      {"lower fitness after", 2, 1, 1.0, 5.0, 1},
      {"equal", 1, 1, 3.0, 3.0, 0},
      {"expired ranks after a far weaker younger", 3, 2, 1e6, 0.001, 1},
      {"younger ranks before an expired", 0, 3, -1e10, 1e6, -1},
      {"both expired: fitness decides", 4, 3, 2.0, 1.0, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    a->Age = c.AgeA;
    b->Age = c.AgeB;
    fitness(a, c.FitA);
    fitness(b, c.FitB);
    const int r = Population.CompareIndividuals(a, b);
    EXPECT_EQ((r > 0) - (r < 0), c.Sign);
  }
  EXPECT_EQ(Population.CompareIndividuals(nullptr, b), 0);
  EXPECT_EQ(Population.CompareIndividuals(a, nullptr), 0);
}

// With MaxAge 2 the champion ranks first at ages 0 and 1. At the third boundary its age is 2, so
// unexpired members with fitness 1 go ahead of its 1000. Max is taken from the first in rank and
// falls to 1.
TEST_F(GeneticPopulationTest, AMemberAgesOutAfterMaxAgeBoundaries) {
  Population.MaxAge = 2;
  Evaluate([](int i) { return i == 7 ? 1000.0 : double(i % 5); });
  CIndividual* champion = Population.Members[7];
  Population.NewGeneration();
  EXPECT_EQ(Population.Members[0], champion);
  EXPECT_EQ(champion->Age, 1);
  Evaluate([](int) { return 1.0; });
  static_cast<CRobotIndividual*>(champion)->Fitness = 1000.0;
  Population.NewGeneration();
  EXPECT_EQ(Population.Members[0], champion);
  EXPECT_EQ(champion->Age, 2);
  Evaluate([](int) { return 1.0; });
  static_cast<CRobotIndividual*>(champion)->Fitness = 1000.0;
  Population.NewGeneration();
  EXPECT_NE(Population.Members[0], champion);  // expired: ranked behind all the others
  EXPECT_EQ(Population.Max, 1.0);
}

// The results show the order of steps at the boundary: statistics come from the 20 ranked members,
// then 10 fresh ones are added (5 * 6 = 30), then the log lists all 30. Statistics taken after the
// growth would include the -1e10 markers.
TEST_F(GeneticPopulationTest, GrowingAddsFreshMembersThatTheLogLists) {
  Evaluate([](int i) { return double(i); });
  Population.Individuals = 5;
  Population.NewGeneration();
  EXPECT_EQ(Population.Count, 30);
  EXPECT_EQ(Population.Parents, 5);
  const std::vector<std::string> lines = ReadLines("log");
  ASSERT_EQ(lines.size(), 31u);
  EXPECT_EQ(lines[0], "19.000000");
  for (int i = 20; i < 30; ++i) EXPECT_EQ(lines[i], "-10000000000.000000") << i;
  EXPECT_EQ(lines[30], "-----------------");
  EXPECT_EQ(Population.Average, 9.5);  // the statistics saw the 20 evaluated members
  for (int c = 5; c < 30; ++c) EXPECT_EQ(Population.Members[c]->RunsDone, 0) << c;
  for (int c = 20; c < 30; ++c) EXPECT_EQ(Population.Members[c]->Age, 0) << c;
}

// Three parents need 3 * 4 = 12 members, so the 8 lowest ranked go. The log has 12 fitness lines
// and a separator, so the deletion comes before logging.
TEST_F(GeneticPopulationTest, ShrinkingDeletesTheWorstRanked) {
  Evaluate([](int i) { return double(i); });
  std::vector<CIndividual*> best;
  for (int i = 19; i >= 17; --i) best.push_back(Population.Members[i]);
  Population.Individuals = 3;
  Population.NewGeneration();
  EXPECT_EQ(Population.Count, 12);
  EXPECT_EQ(Population.Parents, 3);
  for (int p = 0; p < 3; ++p) EXPECT_EQ(Population.Members[p], best[p]);
  EXPECT_EQ(ReadLines("log").size(), 13u);
}

TEST_F(GeneticPopulationTest, OneParentHasOnlyAMutant) {
  // A second Init replaces the fixture's 20 members. One parent has no partner, so there are 1 * 2
  // = 2 members: itself and one mutant.
  Population.Init(1, 1, 1500, 3, 0.5, 0.0, 0.0);
  EXPECT_EQ(Population.Count, 2);
  Evaluate([](int i) { return double(10 - i); });
  const Bytes parent = GenomeBytes(Population.Members[0]);
  const std::uint32_t state = Random.GetState();
  Population.NewGeneration();
  EXPECT_EQ(GenomeBytes(Population.Members[1]), parent);        // rate 0: an exact copy
  EXPECT_EQ(Random.GetState(), state);                          // no crossover, no draw
  EXPECT_DOUBLE_EQ(Population.BetterHalfSDev, std::sqrt(0.5));  // 10 and 9, divided by 1
}

TEST_F(GeneticPopulationTest, ParametersOutsideTheirRangeNeverHang) {
  // Runs 0 would otherwise make every member look done for ever.
  Population.Runs = 0;
  for (int run = 0; run < 45; ++run) {
    Population.Members[Population.Current]->EndRun();
    Population.NextIndividual();
  }
  EXPECT_GE(Population.Generation, 1);
  // Individuals 0, too many to count, or a count that fits an int but whose
  // members would not fit into memory keep the size of the generation.
  for (int n : {0, -3, 100000, 46000, 46340}) {
    SCOPED_TRACE(n);
    Population.Individuals = n;
    Evaluate([](int i) { return double(i); });
    Population.NewGeneration();
    EXPECT_EQ(Population.Count, 20);
    EXPECT_EQ(Population.Parents, 4);
  }
  // Rates the panel accepts at their ends.
  Population.Individuals = 4;
  Population.CrossoverRate = 1.0;
  Population.MutationsRate = 1.0;
  Population.CrossoverMutationsRate = 1.0;
  Evaluate([](int i) { return double(i); });
  Population.NewGeneration();
  EXPECT_EQ(Population.Count, 20);
}

// Hands out members until its budget is spent, then fails as an exhausted
// allocator would.
class CBudgetPopulation : public CRobotPopulation {
 public:
  using CRobotPopulation::CRobotPopulation;
  // Budget 0 fails, a positive budget counts down, and a negative one never runs out. Starting at
  // -1 lets Init create all members before a test sets a limit.
  CIndividual* CreateIndividual() override {
    if (Budget == 0) return nullptr;
    if (Budget > 0) --Budget;
    return CRobotPopulation::CreateIndividual();
  }
  int Budget = -1;  // below 0: no limit
};

// Growth from 20 to 30 needs 10 members, but the fifth creation returns null. The population must
// then stay at 20 with 4 parents and breed as usual. Individuals keeps the value 5, so the next
// boundary tries again.
TEST(GeneticPopulationGrowth, AFailedGrowthKeepsTheGenerationAndStillBreeds) {
  CTempWorkingDir dir;
  ASSERT_FALSE(dir.Path().empty());
  CRandom random;
  CRecurrentNet net(8, 3, 2);
  CBudgetPopulation population(random);
  population.Net = &net;
  population.Init(4, 1, 1500, 3, 0.5, 0.02, 0.002);
  std::vector<CIndividual*> ranked;
  for (int i = 0; i < 20; ++i) {
    population.RobotMember(i)->RunsDone = 1;
    population.RobotMember(i)->Fitness = i;
    ranked.push_back(population.Members[19 - i]);
  }
  population.Budget = 4;  // 10 fresh members needed for 5 parents
  population.Individuals = 5;
  population.NewGeneration();
  EXPECT_EQ(population.Count, 20);
  EXPECT_EQ(population.Parents, 4);
  EXPECT_EQ(population.Generation, 1);
  for (int p = 0; p < 4; ++p) EXPECT_EQ(population.Members[p], ranked[p]) << p;
  for (int c = 4; c < 20; ++c) EXPECT_EQ(population.Members[c]->RunsDone, 0) << c;
  EXPECT_EQ(ReadLines("log").size(), 21u);
  // With memory back, the next boundary grows as asked.
  population.Budget = -1;
  for (int i = 0; i < 20; ++i) population.Members[i]->RunsDone = 1;
  population.NewGeneration();
  EXPECT_EQ(population.Count, 30);
  EXPECT_EQ(population.Parents, 5);
}

}  // namespace
