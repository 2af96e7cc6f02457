// A fixed stream of numbers in [0, 1) (xorshift), for tests that scatter
// things reproducibly.
#pragma once

#include <cstdint>

struct CNumbers {
  std::uint64_t Bits;
  double operator()() {
    Bits ^= Bits << 13, Bits ^= Bits >> 7, Bits ^= Bits << 17;
    return static_cast<double>(Bits >> 11) / 9007199254740992.0;
  }
};
