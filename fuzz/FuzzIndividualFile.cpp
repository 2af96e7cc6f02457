// Feeds arbitrary bytes to the control panel's individual-file reader, as a
// file on disk, into genomes of a few sizes, then writes the genes out again.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "IndividualFile.h"
#include "Random.h"
#include "WeightGenome.h"

namespace {

std::string TempPath(const char* tag) {
  return std::string("/tmp/trivane-fuzz-individual-") + std::to_string(getpid()) + tag;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string path = TempPath(".txt");
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);

  static const int kSizes[] = {41, 1, 3};
  for (int genes : kSizes) {
    CRandom random;
    CWeightGenome genome(random);
    if (!genome.Allocate(genes)) continue;
    ReadIndividualFile(path, genome);

    // Whatever was read can be written again ("%g" is lossy, so no round trip).
    const std::string copyPath = TempPath(".copy");
    if (!WriteIndividualFile(copyPath, genome)) std::abort();
    std::remove(copyPath.c_str());
  }
  std::remove(path.c_str());
  return 0;
}
