// The served robot's wheel encoders: the position counters advance by the
// wheel speeds the last tick drove with. A Khepera speed is in counts per
// 10 ms, so a wheel at speed v adds v x ms / 10 counts in a tick of ms.
#pragma once

#include "RegisterBlock.h"

class COdometry {
 public:
  // After a tick of ms milliseconds. Only the speed and position modes move
  // the wheels; in position mode a counter stops at its target.
  void Advance(CRegisterBlock& registers, int ms);

 private:
  double Fraction[2] = {0.0, 0.0};  // counts not yet whole, per wheel
};
