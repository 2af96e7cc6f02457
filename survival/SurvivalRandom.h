// The survival plug-in's random numbers: one 15-bit generator per plug-in
// object and the wall clock it is reseeded from, as srand(time * rand) does.
#pragma once

#include <cstdint>

#include "Clock.h"
#include "Random.h"

class CSurvivalRandom {
 public:
  explicit CSurvivalRandom(CClock& clock = CClock::System()) : Clock(&clock) {}

  // Next draw, 0 to 32767.
  int Next() { return Generator.Next(); }

  // Seeds the generator with the clock's seconds.
  void SeedFromClock() { Generator.Seed(static_cast<std::uint32_t>(Clock->Seconds())); }

  // Seeds the generator with seconds times the next draw, kept to 32 bits.
  void Reseed() {
    const std::uint64_t seconds = static_cast<std::uint64_t>(Clock->Seconds());
    const std::uint64_t draw = static_cast<std::uint64_t>(Generator.Next());
    Generator.Seed(static_cast<std::uint32_t>(seconds * draw));
  }

  CRandom& GetGenerator() { return Generator; }
  CClock& GetClock() { return *Clock; }

 private:
  CRandom Generator;
  CClock* Clock;
};
