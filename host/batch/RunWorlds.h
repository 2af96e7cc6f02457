// The worlds of a robustness batch: a base world with world-file numbers
// set by their path ("robot.sensor_range", "noise.proximity",
// "robots.0.heading") and, with "starts", the first robot put at a start
// pose drawn from the run's seed and start number (a free place inside the
// arena, any heading).
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "ExperimentFile.h"
#include "World.h"

// The base world's text: the file's, or the built-in world's for "default".
bool BaseWorldText(const std::string& world, std::string& text, std::string& error);

// The text with each (path, value) set: objects on the way are made when
// missing, list entries must exist. False with why (naming the path).
bool SetWorldNumbers(const std::string& text,
                     const std::vector<std::pair<std::string, std::string>>& numbers,
                     std::string& out, std::string& error);

// Start pose `start` of seed `seed` for the world's first robot: drawn until
// it is free (inside the walls, clear of every obstacle and robot).
bool DrawStart(const CWorld& world, std::uint32_t seed, int start, CRobotStart& pose,
               std::string& error);

// The run's own world as text (world params set, the drawn start in place),
// and the start it was given (when the batch draws starts).
bool RunWorldText(const CBatchExperiment& experiment, const CBatchRun& run, std::string& text,
                  CRobotStart* pose, std::string& error);

// Where a run's own world lives in the batch folder `root`.
std::string RunWorldPath(const std::string& root, const CBatchRun& run);

// Writes every run's own world into root/run-worlds/; false with a message.
bool WriteRunWorlds(const std::string& root, const CBatchExperiment& experiment,
                    const std::vector<CBatchRun>& runs, std::string& error);
