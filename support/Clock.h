// The wall clock in whole seconds, as a seam: plug-in objects read time
// through a CClock, which tests replace with a fixed or stepping one.
#pragma once

#include <cstdint>

class CClock {
 public:
  virtual ~CClock() = default;
  // Seconds since the epoch, like time(nullptr).
  virtual std::int64_t Seconds() const;
  // Moves the clock on by a Step's milliseconds; the system clock ignores it.
  virtual void Advance(int ms) { (void)ms; }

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

// A clock that starts at a given second and moves only by the milliseconds it
// is told, so that every run of the same experiment reads the same times.
class CSimulatedClock : public CClock {
 public:
  explicit CSimulatedClock(std::int64_t epoch) : Epoch(epoch) {}
  std::int64_t Seconds() const override {
    return Epoch + static_cast<std::int64_t>(ElapsedMs / 1000);
  }
  // A negative length is no time at all.
  void Advance(int ms) override {
    if (ms > 0) ElapsedMs += static_cast<std::uint64_t>(ms);
  }

 private:
  std::int64_t Epoch;
  std::uint64_t ElapsedMs = 0;
};
