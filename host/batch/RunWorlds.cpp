/*
 * Builds a run's own world in stages: the base text is read, the swept numbers are set in its
 * JSON, and a drawn start pose is put in when the run has one. WriteRunWorlds does this for each
 * run that needs it and saves the result under the run's folder name.
 */
#include "RunWorlds.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "NoiseSource.h"
#include "WorldCheck.h"
#include "WorldFile.h"

namespace fs = std::filesystem;
using json = nlohmann::ordered_json;

bool BaseWorldText(const std::string& world, std::string& text, std::string& error) {
  if (world == "default") {
    text = DefaultWorldText();
    return true;
  }
  std::ifstream in(world, std::ios::binary);
  std::ostringstream all;
  // An empty file is not an error here: it gives empty text, which SetWorldNumbers then rejects as
  // no JSON object.
  if (in) all << in.rdbuf();
  if (!in || in.bad()) {
    error = world + ": cannot read the world file";
    return false;
  }
  text = all.str();
  return true;
}

bool SetWorldNumbers(const std::string& text,
                     const std::vector<std::pair<std::string, std::string>>& numbers,
                     std::string& out, std::string& error) {
  // Without exceptions, a syntax error comes back as a discarded value.
  json root = json::parse(text, nullptr, false);
  if (root.is_discarded() || !root.is_object()) {
    error = "the world is not a JSON object";
    return false;
  }
  for (const auto& [path, value] : numbers) {
    // A world without "robots" has one robot at the origin: its entry, made.
    if (path.rfind("robots.", 0) == 0 && !root.contains("robots"))
      root["robots"] = json::array({json::object()});
    // Walks one step per dot: "robots.0.heading" goes to the list, its entry 0, then that entry's
    // heading.
    json* at = &root;
    std::size_t from = 0;
    for (;;) {
      const std::size_t dot = path.find('.', from);
      const std::string part = path.substr(from, dot == std::string::npos ? dot : dot - from);
      if (part.empty()) {
        error = path + ": an empty step in the path";
        return false;
      }
      if (at->is_array()) {
        const bool digits = part.find_first_not_of("0123456789") == std::string::npos;
        // Under nine digits always fits stoul; anything else becomes the list's size and so fails
        // the range check below.
        const std::size_t i = digits && part.size() < 9 ? std::stoul(part) : at->size();
        if (i >= at->size()) {
          error = path + ": the world has no entry " + part + " there";
          return false;
        }
        at = &(*at)[i];
      } else if (at->is_object() || at->is_null()) {
        // A missing member is made as null, which the next step turns into an object.
        at = &(*at)[part];
      } else {
        error = path + ": " + part + " is inside a value that is neither an object nor a list";
        return false;
      }
      if (dot == std::string::npos) break;
      from = dot + 1;
    }
    // Parsed as JSON, so "0.5" is a number while "x" is refused.
    const json number = json::parse(value, nullptr, false);
    if (!number.is_number()) {
      error = path + ": expected a number, found " + value;
      return false;
    }
    *at = number;
  }
  out = root.dump(2) + "\n";
  return true;
}

bool DrawStart(const CWorld& world, std::uint32_t seed, int start, CRobotStart& pose,
               std::string& error) {
  // A stream of its own for each seed and start: the same pose in any batch.
  CNoiseSource draw((static_cast<std::uint64_t>(seed) << 32) ^ static_cast<std::uint64_t>(start) ^
                    0x7374617274ull);
  const double margin = world.Robot.Radius * 1.05;
  // For an arena 4 wide and a radius of 0.1 this is 2 - 0.105 = 1.895. If the robot does not fit,
  // it is zero or less, the loop never runs and the error is returned.
  const CVec2 half{0.5 * world.Arena.Size.X - margin, 0.5 * world.Arena.Size.Z - margin};
  CWorld w = world;
  if (w.Robots.empty()) w.Robots.push_back({});
  for (int attempt = 0; attempt < 100000 && half.X > 0.0 && half.Z > 0.0; ++attempt) {
    CRobotStart& r = w.Robots[0];
    // X is drawn before Z, then the heading; another order would give other poses for the same
    // seed.
    r.Position = {world.Arena.Center.X + half.X * draw.Signed(),
                  world.Arena.Center.Z + half.Z * draw.Signed()};
    r.Heading = 180.0 * draw.Signed();
    bool free = true;
    // Every robot is checked, not just the moved one.
    for (std::size_t i = 0; free && i < w.Robots.size(); ++i) free = StartConflict(w, i).empty();
    if (free) {
      pose = r;
      return true;
    }
  }
  error = "no free start place found in the world";
  return false;
}

bool RunWorldText(const CBatchExperiment& e, const CBatchRun& run, std::string& text,
                  CRobotStart* pose, std::string& error) {
  std::string base;
  if (!BaseWorldText(e.Worlds[run.World], base, error)) return false;
  if (!SetWorldNumbers(base, run.WorldParams, text, error)) return false;
  if (run.Start < 0) return true;
  CWorld world;
  // The swept numbers are already in the text, so the start is drawn for the radius and arena this
  // run will have.
  if (!LoadWorldFromBuffer(text, "world", world, error)) return false;
  CRobotStart drawn;
  if (!DrawStart(world, run.Seed, run.Start, drawn, error)) return false;
  json root = json::parse(text);
  if (!root.contains("robots") || !root["robots"].is_array() || root["robots"].empty())
    root["robots"] = json::array({json::object()});
  root["robots"][0]["start"] = json::array({drawn.Position.X, drawn.Position.Z});
  root["robots"][0]["heading"] = drawn.Heading;
  text = root.dump(2) + "\n";
  if (pose) *pose = drawn;
  return true;
}

std::string RunWorldPath(const std::string& root, const CBatchRun& run) {
  return root + "/run-worlds/" + run.Folder + ".json";
}

bool WriteRunWorlds(const std::string& root, const CBatchExperiment& e,
                    const std::vector<CBatchRun>& runs, std::string& error) {
  // Without such runs, no folder is made.
  if (std::none_of(runs.begin(), runs.end(), [](const CBatchRun& r) { return r.OwnWorld(); }))
    return true;
  // The error code is not looked at; a folder that could not be made shows when the file is
  // written.
  std::error_code ec;
  fs::create_directories(root + "/run-worlds", ec);
  for (const CBatchRun& run : runs) {
    if (!run.OwnWorld()) continue;
    std::string text;
    if (!RunWorldText(e, run, text, nullptr, error)) {
      error = run.Folder + ": " + error;
      return false;
    }
    const std::string path = RunWorldPath(root, run);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    // Flushing brings out a failed write now. Worlds written before it stay in the folder.
    if (!out.flush()) {
      error = path + ": cannot write the run's world";
      return false;
    }
  }
  return true;
}
