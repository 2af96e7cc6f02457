// The motion step run backwards, for a robot driven over its serial line: a
// pose change a plug-in asks for becomes the two integer wheel speeds whose
// motion step gives it, and the wheels' position counters become the pose
// change they drove (dead reckoning with the same geometry).
//
// With F = 0.5 (kSpeedHalving), T the tick in seconds, b the wheel base,
// (vx, vz) the move in the body frame (world move turned back by the heading)
// and theta the turn in radians, the normalised speeds are
//   diff = theta b / (F T),  mean = vz theta / (sin(theta) F T)
//   (vx theta / ((1 - cos(theta)) F T) where that is the better conditioned;
//   vz / (F T) for theta = 0), left = mean - diff / 2, right = mean + diff / 2,
// and a Khepera speed is normalised x 2 x max: rounded to the nearest whole
// unit and cut to -max ... max.
// A Khepera speed is in position counts per 10 ms: counts c over any time are
// a wheel speed of c / 100 over one second.
#pragma once

#include <cstdint>

#include "MotionStep.h"

namespace motion {

struct CWheelSpeeds {
  int Left = 0;
  int Right = 0;
  bool Rounded = false;  // a speed was not a whole unit
  bool Cut = false;      // a speed lay beyond the maximum
};

// The speeds under maxSpeed (above 0) whose motion step over `seconds` (above
// 0) gives `change` for a body at `angles`; x and y of the turn and the
// move's y are not looked at. A change that is not a finite number gives 0, 0.
CWheelSpeeds SpeedsForMove(const PoseChange& change, CBodyAngles angles, double seconds,
                           int maxSpeed);

// The pose change of wheels whose counters advanced by these counts, under
// the same maximum the speeds are normalised by.
PoseChange MoveForCounts(std::int64_t leftCounts, std::int64_t rightCounts, int maxSpeed,
                         CBodyAngles angles);

}  // namespace motion
