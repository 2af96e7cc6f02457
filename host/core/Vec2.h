// A point or direction in the ground plane: world x and world z (y is up).
#pragma once

#include <cmath>

#include "SinCos.h"

struct CVec2 {
  double X = 0.0;
  double Z = 0.0;
};

inline CVec2 operator+(CVec2 a, CVec2 b) { return {a.X + b.X, a.Z + b.Z}; }
inline CVec2 operator-(CVec2 a, CVec2 b) { return {a.X - b.X, a.Z - b.Z}; }
inline CVec2 operator*(CVec2 a, double s) { return {a.X * s, a.Z * s}; }
inline double Dot(CVec2 a, CVec2 b) { return a.X * b.X + a.Z * b.Z; }
inline double Cross(CVec2 a, CVec2 b) { return a.X * b.Z - a.Z * b.X; }
inline double Length(CVec2 a) { return std::sqrt(Dot(a, a)); }

// The rotation about the world's y axis by an angle given as its cosine and
// sine: the ground-plane part of Ry, (x, z) -> (c x + s z, -s x + c z).
// Heading 0 looks along +z with +x on the left; a positive angle turns left.
struct CRotation {
  double Cos = 1.0;
  double Sin = 0.0;

  static CRotation FromDegrees(double degrees) {
    CRotation r;
    r.SetDegrees(degrees);
    return r;
  }
  // This rotation made FromDegrees(degrees), written straight into place.
  void SetDegrees(double degrees) { SinCosInto(degrees * 0.017453292519943295, Sin, Cos); }
  CVec2 Apply(CVec2 v) const { return {Cos * v.X + Sin * v.Z, -Sin * v.X + Cos * v.Z}; }
};
