// The wall clock in whole seconds, as a seam: plug-in objects read time
// through a CClock, which tests replace with a fixed or stepping one.
#pragma once

#include <cstdint>

class CClock {
 public:
  virtual ~CClock() = default;
  // Seconds since the epoch, like time(nullptr).
  virtual std::int64_t Seconds() const;

  // The process's system clock, shared by every object that is given none.
  static CClock& System();
};

// A clock that stands still at a given second (tests).
class CFixedClock : public CClock {
 public:
  explicit CFixedClock(std::int64_t seconds) : Now(seconds) {}
  std::int64_t Seconds() const override { return Now; }
  void Set(std::int64_t seconds) { Now = seconds; }

 private:
  std::int64_t Now;
};
