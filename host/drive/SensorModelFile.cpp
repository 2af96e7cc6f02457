/*
 * Turns a model name or a JSON file into a proximity model. The two built-in names are settled
 * without touching the disk; other names are taken as paths, read, parsed and handed to FromJson.
 * A bad field leaves the helpers as an exception from BadField, which LoadSensorModel turns into a
 * message with the file's name, and the model is assigned on success alone.
 */
#include "SensorModelFile.h"

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "JsonField.h"
#include "JsonReader.h"

using json = nlohmann::json;

namespace {

// 1,048,576 bytes; a file of exactly this size still passes.
constexpr std::size_t kMaxFileBytes = 1 << 20;

std::vector<motion::CCalibrationPoint> Points(const json& table, const std::string& path) {
  if (!table.is_array())
    BadField(path, "expected an array of [mm, reading], found " + DescribeJson(table));
  std::vector<motion::CCalibrationPoint> points;
  for (std::size_t i = 0; i < table.size(); ++i) {
    const json& p = table[i];
    const std::string at = path + "/" + std::to_string(i);
    if (!p.is_array() || p.size() != 2 || !p[0].is_number() || !p[1].is_number())
      BadField(at, "expected [mm, reading], found " + DescribeJson(p));
    points.push_back({p[0].get<double>(), p[1].get<double>()});
  }
  // The table is checked as a whole once its points have the right shape: [[10, 100], [20, 200]]
  // gets this far and is refused because its readings rise.
  const std::string why = motion::CheckCalibration(points);
  if (!why.empty()) BadField(path, why);
  return points;
}

// The scale matters to "khepera" alone; "seed" ignores it.
motion::CProximityModel Named(const std::string& name, double mmPerUnit, const std::string& path) {
  if (name == "seed") return motion::SeedProximity();
  if (name == "khepera") return motion::KheperaProximity(mmPerUnit);
  BadField(path, "expected \"seed\", \"khepera\" or a table, found \"" + name + "\"");
}

motion::CProximityModel FromJson(const json& root) {
  if (root.is_array()) return motion::TableProximity(Points(root, ""));
  if (!root.is_object())
    BadField("", "expected a table [[mm, reading], ...] or an object, found " + DescribeJson(root));
  double mmPerUnit = motion::kDefaultMmPerUnit;
  // The whole object is scanned before the model is built, so mm_per_unit counts wherever it
  // stands among the keys.
  for (const auto& [key, value] : root.items()) {
    if (key == "mm_per_unit") {
      if (!value.is_number())
        BadField("/mm_per_unit", "expected a number, found " + DescribeJson(value));
      mmPerUnit = value.get<double>();
      const std::string why = motion::CheckMmPerUnit(mmPerUnit);
      if (!why.empty()) BadField("/mm_per_unit", why);
    } else if (key != "proximity") {
      BadField("/" + key, "unknown field (proximity, mm_per_unit)");
    }
  }
  // Has to come before the lookup: operator[] on a const json object must not be given a missing
  // key.
  if (!root.contains("proximity")) BadField("/proximity", "missing");
  const json& proximity = root["proximity"];
  if (proximity.is_string()) return Named(proximity.get<std::string>(), mmPerUnit, "/proximity");
  return motion::TableProximity(Points(proximity, "/proximity"), mmPerUnit);
}

}  // namespace

bool LoadSensorModel(const std::string& name, motion::CProximityModel& model, std::string& error) {
  // A file that is itself called seed or khepera needs a path such as ./seed.
  if (name == "seed" || name == "khepera") {
    model = Named(name, motion::kDefaultMmPerUnit, "");
    return true;
  }
  std::ifstream in(name, std::ios::binary);
  if (!in) {
    error = name + ": cannot read the sensor model (give seed, khepera or a JSON table)";
    return false;
  }
  std::ostringstream text;
  text << in.rdbuf();
  if (text.str().size() > kMaxFileBytes) {
    error = name + ": a sensor model file of more than 1 MB";
    return false;
  }
  json root;
  CJsonProblem problem;
  if (!ReadJson(text.str(), root, problem)) {
    error = name + ": " + (problem.Path.empty() ? "" : "at " + problem.Path + ": ") + problem.What;
    return false;
  }
  try {
    model = FromJson(root);
  } catch (const CFieldError& e) {
    error = e.Message(name);
    return false;
  }
  return true;
}
