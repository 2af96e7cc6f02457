// The 15-bit linear congruential generator the plug-ins draw from: one
// instance per plug-in object, seeded with 1 unless seeded. Tests may script
// the next draws, which are then returned before the generator's own.
#pragma once

#include <cstdint>
#include <deque>
#include <initializer_list>

class CRandom {
 public:
  static constexpr int kMax = 0x7FFF;

  explicit CRandom(std::uint32_t seed = 1) : State(seed) {}

  void Seed(std::uint32_t seed) { State = seed; }

  // Next draw, 0 to 32767.
  int Next() {
    if (!Scripted.empty()) {
      const int draw = Scripted.front();
      Scripted.pop_front();
      return draw;
    }
    State = State * 214013u + 2531011u;
    return static_cast<int>((State >> 16) & 0x7FFFu);
  }

  // Queues draws to return before the generator's own (tests only).
  void Script(std::initializer_list<int> draws) { Scripted.insert(Scripted.end(), draws); }
  template <class It>
  void Script(It first, It last) {
    Scripted.insert(Scripted.end(), first, last);
  }
  std::size_t ScriptedLeft() const { return Scripted.size(); }

  std::uint32_t GetState() const { return State; }

 private:
  std::uint32_t State;
  std::deque<int> Scripted;
};
