#include "Population.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <new>
#include <vector>

#include "GenerationLog.h"
#include "Statistics.h"

namespace {

// The number of members for n parents, or -1 when it does not fit an int.
long long MemberCountFor(int n) {
  if (n < 1) return -1;
  const long long count = static_cast<long long>(n) * (static_cast<long long>(n) + 1);
  return count > std::numeric_limits<int>::max() ? -1 : count;
}

bool HasGenome(CIndividual* member) { return member != nullptr && member->Genome != nullptr; }

// A new member that came out whole: the individual, its genome and, when the
// other genomes hold bytes, the genome's bytes.
bool IsComplete(CIndividual* member, int genomeBytes) {
  return HasGenome(member) && (genomeBytes == 0 || member->Genome->GetData() != nullptr);
}

// Heap bytes of one member besides its genome's bytes: its place in Members,
// the individual and the genome objects with the allocator's headers.
constexpr long long kMemberOverhead = 8 + 256;

// Bytes of memory the system can still give without swapping out the rest:
// MemAvailable of /proc/meminfo, else the free physical pages, else no limit.
long long AvailableMemory() {
  if (std::FILE* file = std::fopen("/proc/meminfo", "r")) {
    char line[256];
    long long kilobytes = -1;
    while (std::fgets(line, sizeof line, file) != nullptr) {
      if (std::sscanf(line, "MemAvailable: %lld kB", &kilobytes) == 1) break;
    }
    std::fclose(file);
    if (kilobytes >= 0) return kilobytes * 1024;
  }
  const long pages = sysconf(_SC_AVPHYS_PAGES);
  const long pageSize = sysconf(_SC_PAGESIZE);
  if (pages > 0 && pageSize > 0) return static_cast<long long>(pages) * pageSize;
  return std::numeric_limits<long long>::max();
}

// Whether growing from count to wanted members, each with genomeBytes of
// genes, fits into the memory that is left.
bool GrowthFits(int count, long long wanted, int genomeBytes) {
  if (wanted <= count) return true;
  const long long perMember = kMemberOverhead + (genomeBytes > 0 ? genomeBytes : 0);
  const long long needed = (wanted - count) * perMember + wanted * 8;
  return needed <= AvailableMemory();
}

// NaN ranks like the lowest fitness, so that ranking stays a strict order.
double RankingFitness(CIndividual* member) {
  const double f = member->GetFitness();
  return std::isnan(f) ? -std::numeric_limits<double>::infinity() : f;
}

}  // namespace

CPopulation::~CPopulation() { DeleteMembers(); }

void CPopulation::DeleteMembers() {
  if (Members != nullptr) {
    for (int i = 0; i < Count; ++i) delete Members[i];
  }
  delete[] Members;
  Members = nullptr;
  Count = 0;
}

CIndividual* CPopulation::Member(int index) const {
  if (Members == nullptr || index < 0 || index >= Count) return nullptr;
  return Members[index];
}

void CPopulation::Init(int individuals, int runs, int maxRuntime, int maxAge, double crossoverRate,
                       double mutationsRate, double crossoverMutationsRate) {
  DeleteMembers();
  const int n = MemberCountFor(individuals) < 0 ? 1 : individuals;
  Individuals = Parents = n;
  const int count = static_cast<int>(MemberCountFor(n));
  Members = new (std::nothrow) CIndividual*[count]();
  if (Members != nullptr) {
    Count = count;
    for (int i = 0; i < count; ++i) Members[i] = CreateIndividual();
  }
  Runs = runs;
  MaxRuntime = maxRuntime;
  MaxAge = maxAge;
  CrossoverRate = crossoverRate;
  MutationsRate = mutationsRate;
  CrossoverMutationsRate = crossoverMutationsRate;
  Average = SDev = BetterHalfAverage = BetterHalfSDev = Max = 0.0;
  Current = 0;
  Tick = 0;
  GenerationCompleted = false;
  Generation = 0;
}

void CPopulation::NextIndividual() {
  GenerationCompleted = false;
  bool wrapped = false;
  // A run count below 1 would make every member look done for ever.
  const int runs = Runs < 1 ? 1 : Runs;
  while (Member(Current) != nullptr && Members[Current]->RunsDone >= runs) {
    Current += 1;
    if (Current >= Count) {
      if (wrapped) {
        NewGeneration();
        GenerationCompleted = true;
      } else {
        wrapped = true;
      }
      Current = 0;
    }
  }
  Tick = 0;
}

int CPopulation::CompareIndividuals(CIndividual* a, CIndividual* b) const {
  if (a == nullptr || b == nullptr) return 0;
  const bool aExpired = a->Age >= MaxAge;
  const bool bExpired = b->Age >= MaxAge;
  if (aExpired && !bExpired) return 1;
  if (bExpired && !aExpired) return -1;
  const double fa = RankingFitness(a);
  const double fb = RankingFitness(b);
  if (fa > fb) return -1;
  if (fa == fb) return 0;
  return 1;
}

void CPopulation::Rank() {
  if (Members == nullptr) return;
  // Members that compare equal keep their order: runs are reproducible.
  std::stable_sort(Members, Members + Count,
                   [this](CIndividual* a, CIndividual* b) { return CompareIndividuals(a, b) < 0; });
}

void CPopulation::ComputeStatistics() {
  std::vector<double> fitness;
  fitness.reserve(static_cast<std::size_t>(Count));
  for (int i = 0; i < Count; ++i) {
    fitness.push_back(Members[i] != nullptr ? Members[i]->GetFitness() : 0.0);
  }
  const CGenerationStatistics s = ::ComputeStatistics(fitness.data(), Count);
  Average = s.Average;
  SDev = s.SDev;
  BetterHalfAverage = s.BetterHalfAverage;
  BetterHalfSDev = s.BetterHalfSDev;
  Max = s.Max;
}

void CPopulation::Resize() {
  if (Individuals == Parents) return;
  const long long wanted = MemberCountFor(Individuals);
  // A size that can't be represented or had keeps the current generation:
  // Count must fit an int, and a population that would not fit into the
  // memory left is refused before anything is allocated rather than let it
  // exhaust the machine's memory member by member.
  if (wanted < 0) return;
  const int genomeBytes = HasGenome(Members[0]) ? Members[0]->Genome->GetSizeInBytes() : 0;
  if (!GrowthFits(Count, wanted, genomeBytes)) return;
  const int count = static_cast<int>(wanted);
  CIndividual** members = new (std::nothrow) CIndividual*[count]();
  if (members == nullptr) return;
  const int kept = count < Count ? count : Count;
  for (int i = 0; i < kept; ++i) members[i] = Members[i];
  for (int i = kept; i < count; ++i) {
    members[i] = CreateIndividual();
    if (!IsComplete(members[i], genomeBytes)) {
      for (int j = kept; j <= i; ++j) delete members[j];
      delete[] members;
      return;
    }
  }
  // The worst ranked go when the population shrinks.
  for (int i = count; i < Count; ++i) delete Members[i];
  delete[] Members;
  Members = members;
  Count = count;
  Parents = Individuals;
}

void CPopulation::LogAndAge() {
  for (int i = 0; i < Count; ++i) {
    if (Members[i] == nullptr) continue;
    AppendFitnessLine(Members[i]->GetFitness(), Folder);
    Members[i]->Age += 1;
  }
  AppendFitnessSeparator(Folder);
}

void CPopulation::Breed() {
  const int n = Parents;
  int k = n;
  for (int i = 0; i < n; ++i) {
    for (int j = i + 1; j < n; ++j) {
      CIndividual* childA = Members[k];
      CIndividual* childB = Members[k + 1];
      k += 2;
      if (!HasGenome(childA) || !HasGenome(childB) || !HasGenome(Members[i]) ||
          !HasGenome(Members[j])) {
        continue;
      }
      childA->Genome->CopyFrom(*Members[i]->Genome);
      childB->Genome->CopyFrom(*Members[j]->Genome);
      childA->Genome->CrossoverWithRate(*childB->Genome, CrossoverRate);
      childA->Genome->MutateWithRate(CrossoverMutationsRate);
      childB->Genome->MutateWithRate(CrossoverMutationsRate);
      childA->ResetStats();
      childB->ResetStats();
    }
  }
  for (int b = 0; b < n; ++b) {
    CIndividual* mutant = Members[k + b];
    if (!HasGenome(mutant) || !HasGenome(Members[b])) continue;
    mutant->Genome->CopyFrom(*Members[b]->Genome);
    mutant->Genome->MutateWithRate(MutationsRate);
    mutant->ResetStats();
  }
}

void CPopulation::NewGeneration() {
  if (Members == nullptr || Count == 0) return;
  Rank();
  ComputeStatistics();
  Resize();
  LogAndAge();
  Breed();
  Generation += 1;
}
