// Hides a value from the compiler, so that library functions of it are
// computed at run time like the plug-in's own (constant folding rounds
// differently from the run-time library in the last bit).
#pragma once

inline double Opaque(double value) {
  volatile double hidden = value;
  return hidden;
}
