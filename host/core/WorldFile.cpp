#include "WorldFile.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <nlohmann/json.hpp>

#include "JsonReader.h"
#include "WorldCheck.h"

using nlohmann::json;

namespace {

// Largest world file read: far beyond any real world, well below what
// would strain memory once parsed.
constexpr std::size_t kMaxWorldFileBytes = std::size_t{16} << 20;

// Largest coordinate or size a world may use: keeps the spatial index sane.
constexpr double kMaxCoordinate = 1.0e6;

// What went wrong where; thrown inside this file only, caught at its edge.
struct CFieldError {
  std::string Path;
  std::string What;
};

std::string Describe(const json& v) {
  std::string s = v.dump();
  if (s.size() > 40) s = s.substr(0, 37) + "...";
  return std::string(v.type_name()) + " " + s;
}

std::string Join(const std::string& path, const std::string& key) { return path + "/" + key; }

void Fail(const std::string& path, const std::string& what) { throw CFieldError{path, what}; }

void CheckKeys(const json& obj, const std::string& path, std::initializer_list<const char*> keys) {
  if (!obj.is_object()) Fail(path, "expected an object, found " + Describe(obj));
  for (auto it = obj.begin(); it != obj.end(); ++it) {
    bool known = false;
    for (const char* k : keys) known = known || it.key() == k;
    if (!known) {
      std::string list;
      for (const char* k : keys) list += std::string(list.empty() ? "" : ", ") + k;
      Fail(Join(path, it.key()), "unknown key \"" + it.key() + "\" (known keys: " + list + ")");
    }
  }
}

double Number(const json& v, const std::string& path) {
  if (!v.is_number()) Fail(path, "expected a number, found " + Describe(v));
  const double d = v.get<double>();
  if (!std::isfinite(d) || std::fabs(d) > kMaxCoordinate)
    Fail(path, "must lie between -1e6 and 1e6, found " + v.dump());
  return d;
}

double Positive(const json& v, const std::string& path) {
  const double d = Number(v, path);
  if (!(d > 0.0)) Fail(path, "must be greater than 0, found " + v.dump());
  return d;
}

double NonNegative(const json& v, const std::string& path) {
  const double d = Number(v, path);
  if (d < 0.0) Fail(path, "must not be negative, found " + v.dump());
  return d;
}

CVec2 Pair(const json& v, const std::string& path, bool positive = false) {
  if (!v.is_array() || v.size() != 2)
    Fail(path, "expected an array of two numbers [x, z], found " + Describe(v));
  const std::string p0 = Join(path, "0"), p1 = Join(path, "1");
  return positive ? CVec2{Positive(v[0], p0), Positive(v[1], p1)}
                  : CVec2{Number(v[0], p0), Number(v[1], p1)};
}

const json& Required(const json& obj, const char* key, const std::string& path) {
  const auto it = obj.find(key);
  if (it == obj.end()) Fail(path, std::string("missing key \"") + key + "\"");
  return *it;
}

const json* Optional(const json& obj, const char* key) {
  const auto it = obj.find(key);
  return it == obj.end() ? nullptr : &*it;
}

const json& List(const json& obj, const char* key, const std::string& path) {
  static const json kEmpty = json::array();
  const json* v = Optional(obj, key);
  if (!v) return kEmpty;
  if (!v->is_array()) Fail(Join(path, key), "expected an array, found " + Describe(*v));
  return *v;
}

void ReadArena(const json& v, CArena& a) {
  const std::string path = "/arena";
  CheckKeys(v, path, {"center", "size", "walled"});
  if (const json* c = Optional(v, "center")) a.Center = Pair(*c, path + "/center");
  if (const json* s = Optional(v, "size")) a.Size = Pair(*s, path + "/size", true);
  if (const json* w = Optional(v, "walled")) {
    if (!w->is_boolean()) Fail(path + "/walled", "expected true or false, found " + Describe(*w));
    a.Walled = w->get<bool>();
  }
}

void ReadRobotModel(const json& v, CRobotModel& m) {
  const std::string path = "/robot";
  CheckKeys(v, path, {"radius", "sensor_range", "sensor_rays", "sensor_spread"});
  if (const json* r = Optional(v, "radius")) m.Radius = Positive(*r, path + "/radius");
  if (const json* r = Optional(v, "sensor_range"))
    m.SensorRange = Positive(*r, path + "/sensor_range");
  if (const json* r = Optional(v, "sensor_rays")) {
    if (!r->is_number_integer() || r->get<long long>() < 1 || r->get<long long>() > 15)
      Fail(path + "/sensor_rays", "expected a whole number from 1 to 15, found " + Describe(*r));
    m.SensorRays = r->get<int>();
  }
  if (const json* r = Optional(v, "sensor_spread")) {
    m.SensorSpread = NonNegative(*r, path + "/sensor_spread");
    if (m.SensorSpread > 90.0)
      Fail(path + "/sensor_spread", "must be at most 90 degrees, found " + r->dump());
  }
}

template <class F>
void ForEachItem(const json& root, const char* key, F&& read) {
  const json& items = List(root, key, "");
  for (std::size_t i = 0; i < items.size(); ++i)
    read(items[i], std::string("/") + key + "/" + std::to_string(i));
}

void ReadWorld(const json& root, CWorld& w) {
  CheckKeys(root, "",
            {"name", "arena", "robot", "walls", "boxes", "cylinders", "lights", "robots"});
  if (const json* n = Optional(root, "name")) {
    if (!n->is_string()) Fail("/name", "expected a string, found " + Describe(*n));
    w.Name = n->get<std::string>();
  }
  if (const json* a = Optional(root, "arena")) ReadArena(*a, w.Arena);
  if (const json* r = Optional(root, "robot")) ReadRobotModel(*r, w.Robot);
  ForEachItem(root, "walls", [&](const json& v, const std::string& p) {
    CheckKeys(v, p, {"from", "to"});
    w.Walls.push_back(
        {Pair(Required(v, "from", p), p + "/from"), Pair(Required(v, "to", p), p + "/to")});
  });
  ForEachItem(root, "boxes", [&](const json& v, const std::string& p) {
    CheckKeys(v, p, {"center", "size", "angle"});
    CBox b;
    b.Center = Pair(Required(v, "center", p), p + "/center");
    b.Size = Pair(Required(v, "size", p), p + "/size", true);
    if (const json* a = Optional(v, "angle")) b.Angle = Number(*a, p + "/angle");
    w.Boxes.push_back(b);
  });
  ForEachItem(root, "cylinders", [&](const json& v, const std::string& p) {
    CheckKeys(v, p, {"center", "radius"});
    w.Cylinders.push_back({Pair(Required(v, "center", p), p + "/center"),
                           Positive(Required(v, "radius", p), p + "/radius")});
  });
  ForEachItem(root, "lights", [&](const json& v, const std::string& p) {
    CheckKeys(v, p, {"position", "intensity", "reach"});
    CLight l;
    l.Position = Pair(Required(v, "position", p), p + "/position");
    if (const json* i = Optional(v, "intensity")) l.Intensity = NonNegative(*i, p + "/intensity");
    if (const json* r = Optional(v, "reach")) l.Reach = Positive(*r, p + "/reach");
    w.Lights.push_back(l);
  });
  if (!Optional(root, "robots")) {
    w.Robots.push_back({});
  } else {
    ForEachItem(root, "robots", [&](const json& v, const std::string& p) {
      CheckKeys(v, p, {"start", "heading", "plugin"});
      CRobotStart s;
      if (const json* st = Optional(v, "start")) s.Position = Pair(*st, p + "/start");
      if (const json* h = Optional(v, "heading")) s.Heading = Number(*h, p + "/heading");
      if (const json* pl = Optional(v, "plugin")) {
        if (!pl->is_string() || pl->get<std::string>().empty())
          Fail(p + "/plugin", "expected a plug-in name or path, found " + Describe(*pl));
        s.Plugin = pl->get<std::string>();
      }
      w.Robots.push_back(s);
    });
    if (w.Robots.empty()) Fail("/robots", "a world needs at least one robot");
  }
  for (std::size_t i = 0; i < w.Robots.size(); ++i) {
    const std::string conflict = StartConflict(w, i);
    if (!conflict.empty())
      Fail("/robots/" + std::to_string(i) + "/start", "the robot's start " + conflict);
  }
}

// Line and column (both from 1) of the byte before `offset`.
void LineColumn(std::string_view text, std::size_t offset, std::size_t& line, std::size_t& col) {
  line = 1;
  col = 1;
  const std::size_t end = std::min(offset > 0 ? offset - 1 : 0, text.size());
  for (std::size_t i = 0; i < end; ++i) {
    if (text[i] == '\n') {
      ++line;
      col = 1;
    } else {
      ++col;
    }
  }
}

// The parser's own explanation without its prefix and position.
std::string ParseReason(const std::string& message) {
  const std::size_t at = message.find("column ");
  const std::size_t colon = at == std::string::npos ? at : message.find(": ", at);
  return colon == std::string::npos ? message : message.substr(colon + 2);
}

}  // namespace

bool LoadWorldFromBuffer(std::string_view text, const std::string& fileName, CWorld& world,
                         std::string& error) {
  if (text.size() > kMaxWorldFileBytes) {
    error = fileName + ": larger than " + std::to_string(kMaxWorldFileBytes >> 20) +
            " MiB: not a world file";
    return false;
  }
  try {
    json root;
    CJsonProblem problem;
    if (!ReadJson(text, root, problem)) {
      error = fileName;
      if (problem.Offset != std::string::npos) {
        std::size_t line = 0, col = 0;
        LineColumn(text, problem.Offset, line, col);
        error += ":" + std::to_string(line) + ":" + std::to_string(col);
      }
      error += ": ";
      if (!problem.Path.empty()) error += "at " + problem.Path + ": ";
      error += problem.Path.empty() ? ParseReason(problem.What) : problem.What;
      return false;
    }
    CWorld w;
    ReadWorld(root, w);
    world = std::move(w);
    return true;
  } catch (const CFieldError& e) {
    error = fileName + ": at " + (e.Path.empty() ? "/" : e.Path) + ": " + e.What;
  } catch (const std::exception& e) {
    error = fileName + ": " + e.what();
  } catch (...) {
    error = fileName + ": unreadable world";
  }
  return false;
}

bool LoadWorldFile(const std::string& path, CWorld& world, std::string& error) {
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) {
    error = path + ": is a folder, not a world file";
    return false;
  }
  errno = 0;
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = path + ": cannot open the world file: " + std::strerror(errno ? errno : ENOENT);
    return false;
  }
  // Read one byte more than a world file may hold, so that an endless or
  // huge input (a device, say) is refused instead of read for ever.
  std::string text;
  char chunk[1 << 16];
  while (text.size() <= kMaxWorldFileBytes && (in.read(chunk, sizeof chunk) || in.gcount() > 0))
    text.append(chunk, static_cast<std::size_t>(in.gcount()));
  if (in.bad()) {
    error = path + ": cannot read the world file: " + std::strerror(errno ? errno : EIO);
    return false;
  }
  return LoadWorldFromBuffer(text, path, world, error);
}

namespace {

json PairJson(CVec2 v) { return json::array({v.X, v.Z}); }

}  // namespace

std::string WorldToJson(const CWorld& w) {
  json root = json::object();
  root["name"] = w.Name;
  root["arena"] = {{"center", PairJson(w.Arena.Center)},
                   {"size", PairJson(w.Arena.Size)},
                   {"walled", w.Arena.Walled}};
  root["robot"] = {{"radius", w.Robot.Radius},
                   {"sensor_range", w.Robot.SensorRange},
                   {"sensor_rays", w.Robot.SensorRays},
                   {"sensor_spread", w.Robot.SensorSpread}};
  json walls = json::array(), boxes = json::array(), cylinders = json::array(),
       lights = json::array(), robots = json::array();
  for (const CWall& x : w.Walls)
    walls.push_back({{"from", PairJson(x.From)}, {"to", PairJson(x.To)}});
  for (const CBox& b : w.Boxes)
    boxes.push_back(
        {{"center", PairJson(b.Center)}, {"size", PairJson(b.Size)}, {"angle", b.Angle}});
  for (const CCylinder& c : w.Cylinders)
    cylinders.push_back({{"center", PairJson(c.Center)}, {"radius", c.Radius}});
  for (const CLight& l : w.Lights)
    lights.push_back(
        {{"position", PairJson(l.Position)}, {"intensity", l.Intensity}, {"reach", l.Reach}});
  for (const CRobotStart& r : w.Robots) {
    json j = {{"start", PairJson(r.Position)}, {"heading", r.Heading}};
    if (!r.Plugin.empty()) j["plugin"] = r.Plugin;
    robots.push_back(j);
  }
  root["walls"] = walls;
  root["boxes"] = boxes;
  root["cylinders"] = cylinders;
  root["lights"] = lights;
  root["robots"] = robots;
  return root.dump(2) + "\n";
}

const std::string& DefaultWorldText() {
  static const std::string kText = R"({
  "name": "default",
  "arena": { "center": [0, 0], "size": [20, 20], "walled": true },
  "robot": { "radius": 0.25, "sensor_range": 1.0, "sensor_rays": 3, "sensor_spread": 20 },
  "walls": [
    { "from": [-9, 7], "to": [-5, 7] }
  ],
  "boxes": [
    { "center": [1.2, 5], "size": [3, 1], "angle": 15 },
    { "center": [5, -2], "size": [1.5, 1.5], "angle": 30 },
    { "center": [-5, -5], "size": [2, 0.8], "angle": -20 }
  ],
  "cylinders": [
    { "center": [-4, 1.5], "radius": 0.8 },
    { "center": [4, 5], "radius": 0.5 }
  ],
  "lights": [
    { "position": [6, 6], "intensity": 1.0, "reach": 5 }
  ],
  "robots": [
    { "start": [0, 0], "heading": 0 }
  ]
}
)";
  return kText;
}

CWorld DefaultWorld() {
  CWorld w;
  std::string error;
  LoadWorldFromBuffer(DefaultWorldText(), "default world", w, error);
  return w;
}
