// Checks that every robot starts in free space: inside the arena and
// clear of walls, boxes, cylinders and the robots listed before it.
#pragma once

#include <string>

#include "World.h"

// Empty when robot `index` starts free; otherwise what it collides with,
// e.g. "overlaps box 2 (/boxes/2)".
std::string StartConflict(const CWorld& world, std::size_t index);
