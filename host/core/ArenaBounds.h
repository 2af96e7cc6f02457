// The world rectangle the arena picture and the window show, worked out
// without any drawing library, so that a headless run can size its visit map
// before anything is drawn.
#pragma once

#include "VisitMap.h"
#include "World.h"

// A rectangle as origin and size (the right and bottom edges are worked out
// from them, as a QRectF does).
struct CWorldRect {
  double X = 0.0, Z = 0.0, Width = 0.0, Height = 0.0;
  double Right() const { return X + Width; }
  double Bottom() const { return Z + Height; }
};

// The world rectangle worth showing: the arena, the obstacles, the lights
// and the robots' starts, with a small border.
CWorldRect ArenaBounds(const CWorld& world);

// A visit map over the rectangle the arena picture shows.
CVisitMap ArenaVisitMap(const CWorld& world);
