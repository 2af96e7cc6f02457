// Reads typed values from a fuzzer's bytes; past the end every read gives 0.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>

// Walks a borrowed block of bytes front to back with one cursor, which moves only in Byte, so the
// order of calls decides which bytes become which value. The block is not copied and must outlive
// the object. Since reads go on yielding values at the end, a loop needs Empty or its own limit to
// stop.
class CFuzzInput {
 public:
  CFuzzInput(const std::uint8_t* data, std::size_t size) : Data(data), Size(size) {}

  bool Empty() const { return Pos >= Size; }

  std::uint8_t Byte() { return Pos < Size ? Data[Pos++] : 0; }

  std::int32_t Int() {
    std::uint32_t v = 0;
    // The first byte is the most significant: 0, 0, 1, 2 gives 258. Input that ends early fills
    // the low bytes with zeros, so a lone 1 gives 16777216.
    for (int i = 0; i < 4; ++i) v = (v << 8) | Byte();
    return static_cast<std::int32_t>(v);
  }

  // A double that is often one of the values that break arithmetic.
  double Double() {
    static constexpr double kSpecial[] = {0.0,
                                          -0.0,
                                          1e-300,
                                          0.01,
                                          0.05,
                                          0.5,
                                          1.0,
                                          10.0,
                                          1000000.0,
                                          -1.0,
                                          1e300,
                                          -1e300,
                                          std::numeric_limits<double>::max(),
                                          std::numeric_limits<double>::lowest(),
                                          std::numeric_limits<double>::denorm_min(),
                                          std::numeric_limits<double>::infinity(),
                                          -std::numeric_limits<double>::infinity(),
                                          std::numeric_limits<double>::quiet_NaN()};
    const std::uint8_t kind = Byte();
    // The table has 18 entries, so a kind of 20 picks entry 2, 1e-300.
    if (kind < 128) return kSpecial[kind % (sizeof kSpecial / sizeof kSpecial[0])];
    std::uint64_t bits = 0;
    for (int i = 0; i < 8; ++i) bits = (bits << 8) | Byte();
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
  }

 private:
  const std::uint8_t* Data;
  std::size_t Size;
  std::size_t Pos = 0;
};
