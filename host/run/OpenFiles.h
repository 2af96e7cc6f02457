// The process's open-file limit, which a world of many robots meets first:
// each robot's folder is held open for the whole run.
#pragma once

#include <cstddef>
#include <string>

// Raises the soft limit of open files to the hard limit (done once at start).
void RaiseOpenFileLimit();

// False with the reason when `robots` folders held open, beside the files
// open now and a reserve for the run's own files, would pass the limit.
bool RoomForRobotFolders(std::size_t robots, std::string& error);
