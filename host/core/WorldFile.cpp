/*
 * Turns world text into a CWorld and a CWorld back into JSON text. A file is read into memory up
 * to a size limit, then tried by a stream reader that builds the world straight from parser
 * events; if that refuses, a tree reader parses the same text again and either accepts it or words
 * the error. Both readers fill a local CWorld and move it to the caller only after every robot's
 * start has been checked, so a failed load leaves the caller's world as it was. The writer
 * produces its JSON by hand, in the layout the JSON library's own dump would give.
 */
#include "WorldFile.h"

#include <array>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <nlohmann/json.hpp>
#include <span>

#include "JsonField.h"
#include "JsonReader.h"
#include "WorldCheck.h"

using nlohmann::json;

namespace {

// Largest world file read: far beyond any real world, well below what
// would strain memory once parsed.
constexpr std::size_t kMaxWorldFileBytes = std::size_t{16} << 20;

// Largest coordinate or size a world may use: keeps the spatial index sane.
constexpr double kMaxCoordinate = 1.0e6;

// Paths grow into forms like /boxes/2/size/0. The root's path is the empty string, so a top-level
// key comes out as /name.
std::string Join(const std::string& path, const std::string& key) { return path + "/" + key; }

// `keys` are a place's own keys, `settings` the sensor settings it also
// takes (named after them in the message, which keeps its older start).
void CheckKeys(const json& obj, const std::string& path, std::initializer_list<const char*> keys,
               std::initializer_list<const char*> settings = {}) {
  // The code after a BadField call, here and in the readers below, counts on it not returning: it
  // uses the value as if the check had passed.
  if (!obj.is_object()) BadField(path, "expected an object, found " + DescribeJson(obj));
  for (auto it = obj.begin(); it != obj.end(); ++it) {
    bool known = false;
    for (const char* k : keys) known = known || it.key() == k;
    for (const char* k : settings) known = known || it.key() == k;
    if (!known) {
      // The lists are put together only once a key has failed. A cylinder with a "size" key gets
      // "known keys: center, radius" followed by ", and the sensor settings reflectance".
      std::string list;
      for (const char* k : keys) list += std::string(list.empty() ? "" : ", ") + k;
      std::string more;
      for (const char* k : settings) more += std::string(more.empty() ? "" : ", ") + k;
      if (!more.empty()) more = ", and the sensor settings " + more;
      BadField(Join(path, it.key()),
               "unknown key \"" + it.key() + "\" (known keys: " + list + ")" + more);
    }
  }
}

// Every numeric field except sensor_rays passes through here in the tree reader, directly or by
// way of Positive and NonNegative, so the coordinate limit also bounds angles, intensities and
// table readings. The limit itself is accepted: 1e6 passes, 1000001 does not.
double Number(const json& v, const std::string& path) {
  if (!v.is_number()) BadField(path, "expected a number, found " + DescribeJson(v));
  const double d = v.get<double>();
  if (!std::isfinite(d) || std::fabs(d) > kMaxCoordinate)
    BadField(path, "must lie between -1e6 and 1e6, found " + v.dump());
  return d;
}

// For sizes, radii and ranges, where 0 would leave nothing to work with.
double Positive(const json& v, const std::string& path) {
  const double d = Number(v, path);
  if (!(d > 0.0)) BadField(path, "must be greater than 0, found " + v.dump());
  return d;
}

// For factors, noise and spreads, where 0 is a meaningful setting.
double NonNegative(const json& v, const std::string& path) {
  const double d = Number(v, path);
  if (d < 0.0) BadField(path, "must not be negative, found " + v.dump());
  return d;
}

// With `positive` both numbers must be above 0, as sizes need. The braces fix the order of
// evaluation, so when both numbers are wrong the error names element 0.
CVec2 Pair(const json& v, const std::string& path, bool positive = false) {
  if (!v.is_array() || v.size() != 2)
    BadField(path, "expected an array of two numbers [x, z], found " + DescribeJson(v));
  const std::string p0 = Join(path, "0"), p1 = Join(path, "1");
  return positive ? CVec2{Positive(v[0], p0), Positive(v[1], p1)}
                  : CVec2{Number(v[0], p0), Number(v[1], p1)};
}

// The error carries the path of the object that lacks the key, since the key itself has no place
// in the text to point at.
const json& Required(const json& obj, const char* key, const std::string& path) {
  const auto it = obj.find(key);
  if (it == obj.end()) BadField(path, std::string("missing key \"") + key + "\"");
  return *it;
}

// Null means the key was not given. A key written with the JSON value null is present, gets a
// pointer here and is then refused by the type check of whoever reads it.
const json* Optional(const json& obj, const char* key) {
  const auto it = obj.find(key);
  return it == obj.end() ? nullptr : &*it;
}

// A missing list counts as empty. The static array gives that case something to refer to after the
// return.
const json& List(const json& obj, const char* key, const std::string& path) {
  static const json kEmpty = json::array();
  const json* v = Optional(obj, key);
  if (!v) return kEmpty;
  if (!v->is_array()) BadField(Join(path, key), "expected an array, found " + DescribeJson(*v));
  return *v;
}

// Only the keys that are given overwrite the arena, so an empty object keeps the defaults of
// CArena: 20 by 20 and walled.
void ReadArena(const json& v, CArena& a) {
  const std::string path = "/arena";
  CheckKeys(v, path, {"center", "size", "walled"});
  if (const json* c = Optional(v, "center")) a.Center = Pair(*c, path + "/center");
  if (const json* s = Optional(v, "size")) a.Size = Pair(*s, path + "/size", true);
  if (const json* w = Optional(v, "walled")) {
    if (!w->is_boolean())
      BadField(path + "/walled", "expected true or false, found " + DescribeJson(*w));
    a.Walled = w->get<bool>();
  }
}

// A proximity model: "seed", "khepera" or a table [[mm, reading], ...] of
// at least two points, distances increasing, readings not increasing.
motion::CProximityModel ReadProximity(const json& v, const std::string& path) {
  if (v.is_string()) {
    const std::string name = v.get<std::string>();
    if (name == "seed") return motion::SeedProximity();
    if (name == "khepera") return motion::KheperaProximity();
    BadField(path, "expected \"seed\", \"khepera\" or a table [[mm, reading], ...], found " +
                       DescribeJson(v));
  }
  if (!v.is_array())
    BadField(path, "expected \"seed\", \"khepera\" or a table [[mm, reading], ...], found " +
                       DescribeJson(v));
  // Bounds the work as well as the memory, because the table is checked again after each point
  // that is added.
  constexpr std::size_t kMaxPoints = 4096;
  if (v.size() > kMaxPoints) BadField(path, "a table holds at most 4096 points");
  std::vector<motion::CCalibrationPoint> points;
  for (std::size_t i = 0; i < v.size(); ++i) {
    const std::string p = Join(path, std::to_string(i));
    if (!v[i].is_array() || v[i].size() != 2)
      BadField(p, "expected a point [mm, reading], found " + DescribeJson(v[i]));
    points.push_back({Number(v[i][0], Join(p, "0")), Number(v[i][1], Join(p, "1"))});
    // The first point that makes the table wrong is the one named.
    if (points.size() >= 2) {
      const std::string why = motion::CheckCalibration(points);
      if (!why.empty()) BadField(p, why);
    }
  }
  // Catches what the loop cannot: a table of no points or one point never reaches the check inside
  // it. The error then names the whole table instead of a point.
  const std::string why = motion::CheckCalibration(points);
  if (!why.empty()) BadField(path, why);
  return motion::TableProximity(std::move(points));
}

// A factor on the readings an obstacle causes: 0 or more, 1 by default.
double ReadReflectance(const json& obj, const std::string& path) {
  const json* r = Optional(obj, "reflectance");
  return r ? NonNegative(*r, path + "/reflectance") : 1.0;
}

// Wheels is a relative deviation and is capped at 1; the other two are in reading units and have
// only the general coordinate limit above them.
void ReadNoise(const json& v, CNoise& n) {
  const std::string path = "/noise";
  CheckKeys(v, path, {"proximity", "ambient", "wheels"});
  if (const json* p = Optional(v, "proximity")) n.Proximity = NonNegative(*p, path + "/proximity");
  if (const json* a = Optional(v, "ambient")) n.Ambient = NonNegative(*a, path + "/ambient");
  if (const json* w = Optional(v, "wheels")) {
    n.Wheels = NonNegative(*w, path + "/wheels");
    if (n.Wheels > 1.0) BadField(path + "/wheels", "must be at most 1, found " + w->dump());
  }
}

void ReadRobotModel(const json& v, CRobotModel& m) {
  const std::string path = "/robot";
  CheckKeys(v, path, {"radius", "sensor_range", "sensor_rays", "sensor_spread"},
            {"proximity", "mm_per_unit"});
  if (const json* r = Optional(v, "radius")) m.Radius = Positive(*r, path + "/radius");
  if (const json* r = Optional(v, "sensor_range"))
    m.SensorRange = Positive(*r, path + "/sensor_range");
  if (const json* r = Optional(v, "sensor_rays")) {
    // The range is tested on the wide integer before the value is narrowed to int. A number
    // written as 3.0 is a floating-point value to the parser and is refused although it is whole.
    if (!r->is_number_integer() || r->get<long long>() < 1 || r->get<long long>() > 15)
      BadField(path + "/sensor_rays",
               "expected a whole number from 1 to 15, found " + DescribeJson(*r));
    m.SensorRays = r->get<int>();
  }
  if (const json* r = Optional(v, "sensor_spread")) {
    m.SensorSpread = NonNegative(*r, path + "/sensor_spread");
    if (m.SensorSpread > 90.0)
      BadField(path + "/sensor_spread", "must be at most 90 degrees, found " + r->dump());
  }
  // Must come before mm_per_unit: this assignment replaces the whole model, its MmPerUnit
  // included, and would wipe out a factor set earlier. The order of the two keys in the file does
  // not matter.
  if (const json* p = Optional(v, "proximity"))
    m.Proximity = ReadProximity(*p, path + "/proximity");
  if (const json* u = Optional(v, "mm_per_unit")) {
    const double mm = Positive(*u, path + "/mm_per_unit");
    m.Proximity.MmPerUnit = mm;
  }
}

// Calls read(item, path) for each element of a top-level list, with a path such as /boxes/2 for
// the third box. A missing list gives no calls.
template <class F>
void ForEachItem(const json& root, const char* key, F&& read) {
  const json& items = List(root, key, "");
  for (std::size_t i = 0; i < items.size(); ++i)
    read(items[i], std::string("/") + key + "/" + std::to_string(i));
}

// Comparing a JSON value of another type with a string is simply unequal, so a number or an object
// also ends at the error.
EUpdate ReadUpdate(const json& v) {
  if (v == "sequential") return EUpdate::Sequential;
  if (v == "synchronous") return EUpdate::Synchronous;
  BadField("/update", "expected \"sequential\" or \"synchronous\", found " + v.dump());
}

// Reads the parts in a fixed order whatever their order in the file, so a text with several
// mistakes always reports the same one first. w is expected to be freshly made: the lists are
// appended to, not replaced.
void ReadWorld(const json& root, CWorld& w) {
  CheckKeys(root, "", {"name", "arena", "robot", "walls", "boxes", "cylinders", "lights", "robots"},
            {"noise", "update"});
  if (const json* n = Optional(root, "name")) {
    if (!n->is_string()) BadField("/name", "expected a string, found " + DescribeJson(*n));
    w.Name = n->get<std::string>();
  }
  if (const json* a = Optional(root, "arena")) ReadArena(*a, w.Arena);
  if (const json* r = Optional(root, "robot")) ReadRobotModel(*r, w.Robot);
  if (const json* n = Optional(root, "noise")) ReadNoise(*n, w.Noise);
  if (const json* u = Optional(root, "update")) w.Update = ReadUpdate(*u);
  ForEachItem(root, "walls", [&](const json& v, const std::string& p) {
    CheckKeys(v, p, {"from", "to"}, {"reflectance"});
    w.Walls.push_back({Pair(Required(v, "from", p), p + "/from"),
                       Pair(Required(v, "to", p), p + "/to"), ReadReflectance(v, p)});
  });
  ForEachItem(root, "boxes", [&](const json& v, const std::string& p) {
    CheckKeys(v, p, {"center", "size", "angle"}, {"reflectance"});
    CBox b;
    b.Center = Pair(Required(v, "center", p), p + "/center");
    b.Size = Pair(Required(v, "size", p), p + "/size", true);
    if (const json* a = Optional(v, "angle")) b.Angle = Number(*a, p + "/angle");
    b.Reflectance = ReadReflectance(v, p);
    w.Boxes.push_back(b);
  });
  ForEachItem(root, "cylinders", [&](const json& v, const std::string& p) {
    CheckKeys(v, p, {"center", "radius"}, {"reflectance"});
    w.Cylinders.push_back({Pair(Required(v, "center", p), p + "/center"),
                           Positive(Required(v, "radius", p), p + "/radius"),
                           ReadReflectance(v, p)});
  });
  ForEachItem(root, "lights", [&](const json& v, const std::string& p) {
    CheckKeys(v, p, {"position", "intensity", "reach"});
    CLight l;
    l.Position = Pair(Required(v, "position", p), p + "/position");
    if (const json* i = Optional(v, "intensity")) l.Intensity = NonNegative(*i, p + "/intensity");
    if (const json* r = Optional(v, "reach")) l.Reach = Positive(*r, p + "/reach");
    w.Lights.push_back(l);
  });
  // No "robots" key means one robot at the default pose, while an empty list is an error. The two
  // cases have to be told apart here because ForEachItem treats them alike.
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
          BadField(p + "/plugin", "expected a plug-in name or path, found " + DescribeJson(*pl));
        s.Plugin = pl->get<std::string>();
      }
      w.Robots.push_back(s);
    });
    if (w.Robots.empty()) BadField("/robots", "a world needs at least one robot");
  }
  // Runs last because the check needs the complete world: the robot radius, the arena, all the
  // obstacles and the robots listed earlier.
  for (std::size_t i = 0; i < w.Robots.size(); ++i) {
    const std::string conflict = StartConflict(w, i);
    if (!conflict.empty())
      BadField("/robots/" + std::to_string(i) + "/start", "the robot's start " + conflict);
  }
}

// Reads a world straight from the parser's events, without a tree. It takes
// exactly the files ReadWorld takes and makes the same world of them; at the
// first thing it does not take it stops, and the caller reads the text again
// through the tree, which words the error.
class CWorldStream {
 public:
  // The parser calls the public methods in text order, and returning false from one of them stops
  // the parse. A stack of frames remembers which container is open and which key was read last;
  // the values go straight into W, or into the item being built. After a refusal W is left half
  // filled, so the caller must throw it away.
  explicit CWorldStream(CWorld& w) : W(w) {}

  bool null() { return false; }
  bool binary(json::binary_t&) { return false; }
  // Key numbers are positions in the tables of KeysOf; 2 in the arena is "walled", the one place
  // that takes a boolean.
  bool boolean(bool v) {
    if (!At(EFrame::Arena, 2)) return false;
    W.Arena.Walled = v;
    return true;
  }
  // Passes the value on twice, as a double for ordinary fields and as a small int for sensor_rays.
  // 5 arrives as 5.0 and 5; 16 or -2 arrives with 0, which sensor_rays refuses and every other
  // field ignores.
  bool number_integer(json::number_integer_t v) {
    return Number(static_cast<double>(v), v >= 1 && v <= 15 ? static_cast<int>(v) : 0);
  }
  bool number_unsigned(json::number_unsigned_t v) {
    return Number(static_cast<double>(v), v >= 1 && v <= 15 ? static_cast<int>(v) : 0);
  }
  bool number_float(json::number_float_t v, const json::string_t&) { return Number(v, 0); }
  // Strings are taken in two places: the world's name, which may be empty, and a robot's plug-in,
  // which may not, the same as in ReadWorld.
  bool string(json::string_t& v) {
    if (At(EFrame::Root, 0)) {
      W.Name = std::move(v);
      return true;
    }
    if (!AtItem(EItem::Start, 2) || v.empty()) return false;
    Start.Plugin = std::move(v);
    return true;
  }

  // Finds the key's position in the table of the open object and keeps it for the value that
  // follows. Keys outside the tables, such as "noise", "update", "reflectance" or "mm_per_unit",
  // stop the stream, and the tree reader takes such worlds instead.
  bool key(json::string_t& k) {
    if (Depth == 0) return false;
    CFrame& f = Top();
    const std::span<const char* const> keys = KeysOf(f);
    for (std::size_t i = 0; i < keys.size(); ++i) {
      if (k != keys[i]) continue;
      if (f.Seen & (1u << i)) return false;  // given twice
      f.Seen |= 1u << i;
      f.Key = static_cast<int>(i);
      return true;
    }
    return false;
  }

  // The object's meaning follows from where it opens: the text itself, the value of "arena" or
  // "robot", or an element of a list. Anywhere else it is refused.
  bool start_object(std::size_t) {
    if (Depth == 0) return Push(EFrame::Root);
    if (At(EFrame::Root, 1)) return Push(EFrame::Arena);
    if (At(EFrame::Root, 2)) return Push(EFrame::Robot);
    if (Top().Kind != EFrame::List) return false;
    // An item starts from its kind's defaults.
    Wall = {}, Box = {}, Cylinder = {}, Light = {}, Start = {};
    return Push(EFrame::Item);
  }

  // The arena and the robot model were written in place and need nothing more. A list item is
  // added to the world only here, once its required keys are known to have been seen.
  bool end_object() {
    const CFrame f = Top();
    --Depth;
    if (f.Kind == EFrame::Root) {
      if (!SawRobots) W.Robots.push_back({});
      return true;
    }
    if (f.Kind != EFrame::Item) return true;
    // One mask per EItem, in its order, with bit i for key i of that item's table. A box needs
    // center and size (0b011), its angle is optional; a box with only a center has Seen 0b001 and
    // is refused.
    constexpr std::uint32_t kRequired[] = {0b11, 0b011, 0b11, 0b001, 0b000};
    const std::uint32_t required = kRequired[static_cast<int>(Item)];
    if ((f.Seen & required) != required) return false;
    if (Item == EItem::Wall) W.Walls.push_back(Wall);
    if (Item == EItem::Box) W.Boxes.push_back(Box);
    if (Item == EItem::Cylinder) W.Cylinders.push_back(Cylinder);
    if (Item == EItem::Light) W.Lights.push_back(Light);
    if (Item == EItem::Start) W.Robots.push_back(std::move(Start));
    return true;
  }

  bool start_array(std::size_t) {
    if (Depth == 0) return false;
    const CFrame& f = Top();
    // Root keys 3 to 7 are the lists, in the order of EItem: "boxes" is key 4, and 4 - 3 = 1 is
    // EItem::Box.
    if (f.Kind == EFrame::Root && f.Key >= 3) {
      Item = static_cast<EItem>(f.Key - 3);
      if (Item == EItem::Start) SawRobots = true;
      return Push(EFrame::List);
    }
    // Any other array has to be a pair of numbers. Its target is settled when it opens, so Number
    // needs only the count to know which half comes next.
    PairTarget = PairSlot(PairPositive);
    PairCount = 0;
    return PairTarget != nullptr && Push(EFrame::Pair);
  }

  // A pair must have had exactly two numbers; a third was already refused by Number. An empty
  // "robots" list is refused here, as ReadWorld does.
  bool end_array() {
    const EFrame kind = Top().Kind;
    --Depth;
    if (kind == EFrame::Pair) return PairCount == 2;
    return Item != EItem::Start || !W.Robots.empty();
  }

  template <class Exception>
  bool parse_error(std::size_t, const std::string&, const Exception&) {
    return false;
  }

 private:
  // Frames for the containers that can be open. The order of EItem is relied on in three places:
  // the cast from the root key, the masks in end_object and the table of tables in KeysOf.
  enum class EFrame : std::uint8_t { Root, Arena, Robot, List, Item, Pair };
  enum class EItem : std::uint8_t { Wall, Box, Cylinder, Light, Start };

  struct CFrame {
    EFrame Kind = EFrame::Root;
    std::uint32_t Seen = 0;  // the keys given so far, a bit each
    int Key = -1;            // the key whose value comes next
  };

  // The position of a name in its table is its key number throughout the class. Moving or
  // inserting a name means changing the numbers given to At and AtItem, the cases in PairSlot and
  // Number, and the required masks. An unlisted kind, List or Pair, has no keys.
  static std::span<const char* const> KeysOf(const CFrame& f, EItem item) {
    static constexpr const char* kRoot[] = {"name",  "arena",     "robot",  "walls",
                                            "boxes", "cylinders", "lights", "robots"};
    static constexpr const char* kArena[] = {"center", "size", "walled"};
    static constexpr const char* kRobot[] = {"radius", "sensor_range", "sensor_rays",
                                             "sensor_spread"};
    static constexpr const char* kWall[] = {"from", "to"};
    static constexpr const char* kBox[] = {"center", "size", "angle"};
    static constexpr const char* kCylinder[] = {"center", "radius"};
    static constexpr const char* kLight[] = {"position", "intensity", "reach"};
    static constexpr const char* kStart[] = {"start", "heading", "plugin"};
    static constexpr std::span<const char* const> kItems[] = {kWall, kBox, kCylinder, kLight,
                                                              kStart};
    if (f.Kind == EFrame::Root) return kRoot;
    if (f.Kind == EFrame::Arena) return kArena;
    if (f.Kind == EFrame::Robot) return kRobot;
    if (f.Kind == EFrame::Item) return kItems[static_cast<int>(item)];
    return {};
  }
  std::span<const char* const> KeysOf(const CFrame& f) const { return KeysOf(f, Item); }

  // Needs an open frame. Callers that can be reached at depth 0 test Depth first.
  CFrame& Top() { return Stack[Depth - 1]; }
  bool At(EFrame kind, int key) const {
    return Depth > 0 && Stack[Depth - 1].Kind == kind && Stack[Depth - 1].Key == key;
  }
  bool AtItem(EItem item, int key) const { return Item == item && At(EFrame::Item, key); }

  // Refuses nesting deeper than the stack instead of writing past its end. The new frame has no
  // keys seen and no key waiting.
  bool Push(EFrame kind) {
    if (Depth == static_cast<int>(Stack.size())) return false;
    Stack[Depth++] = CFrame{kind, 0, -1};
    return true;
  }

  // Where the pair that opens now goes, or null where no pair belongs.
  CVec2* PairSlot(bool& positive) {
    positive = false;
    const CFrame& f = Top();
    // Arena keys 0 and 1 are center and size; only the size must be positive.
    if (f.Kind == EFrame::Arena && f.Key <= 1) {
      positive = f.Key == 1;
      return f.Key == 0 ? &W.Arena.Center : &W.Arena.Size;
    }
    if (f.Kind != EFrame::Item) return nullptr;
    switch (Item) {
      case EItem::Wall:
        return f.Key == 0 ? &Wall.From : &Wall.To;
      case EItem::Box:
        positive = f.Key == 1;
        return f.Key == 0 ? &Box.Center : f.Key == 1 ? &Box.Size : nullptr;
      case EItem::Cylinder:
        return f.Key == 0 ? &Cylinder.Center : nullptr;
      case EItem::Light:
        return f.Key == 0 ? &Light.Position : nullptr;
      case EItem::Start:
        return f.Key == 0 ? &Start.Position : nullptr;
    }
    return nullptr;
  }

  // A number's value; rays is the number itself when it is a whole number
  // from 1 to 15 (what sensor_rays takes), else 0.
  bool Number(double d, int rays) {
    if (Depth == 0) return false;
    const CFrame& f = Top();
    // sensor_rays is handled before the general checks because it goes by the whole number alone.
    // The value is stored even when it is refused, which does no harm as the refusal discards the
    // world.
    if (f.Kind == EFrame::Robot && f.Key == 2) {
      W.Robot.SensorRays = rays;
      return rays != 0;
    }
    if (!std::isfinite(d) || std::fabs(d) > kMaxCoordinate) return false;
    // These repeat the conditions of Positive and NonNegative, and the limit above repeats that of
    // the tree's Number. The two readers must agree, so a changed range has to be changed in both.
    const bool positive = d > 0.0, nonNegative = !(d < 0.0);
    if (f.Kind == EFrame::Pair) {
      // The count goes up after each number: the first fills X, the second Z, and a third is
      // refused while PairCount is 2.
      if (PairCount == 2 || (PairPositive && !positive)) return false;
      (PairCount++ == 0 ? PairTarget->X : PairTarget->Z) = d;
      return true;
    }
    if (f.Kind == EFrame::Robot) {
      if (f.Key == 0) W.Robot.Radius = d;
      if (f.Key == 1) W.Robot.SensorRange = d;
      if (f.Key == 3) W.Robot.SensorSpread = d;
      return f.Key == 3 ? nonNegative && d <= 90.0 : positive;
    }
    if (f.Kind != EFrame::Item) return false;
    // Fields are assigned before the key is judged. With a wrong key the item is spoiled, but the
    // false result ends the parse before it can be added.
    switch (Item) {
      case EItem::Box:
        Box.Angle = d;
        return f.Key == 2;
      case EItem::Cylinder:
        Cylinder.Radius = d;
        return f.Key == 1 && positive;
      case EItem::Light:
        if (f.Key == 1) Light.Intensity = d;
        if (f.Key == 2) Light.Reach = d;
        return (f.Key == 1 && nonNegative) || (f.Key == 2 && positive);
      case EItem::Start:
        Start.Heading = d;
        return f.Key == 1;
      case EItem::Wall:
        break;
    }
    return false;
  }

  CWorld& W;
  std::array<CFrame, 4> Stack{};  // root, list, item, pair: no deeper
  int Depth = 0;
  EItem Item = EItem::Wall;  // what the open list holds
  // Tells a missing "robots" key, which gives one default robot when the root closes, from a list
  // that was given.
  bool SawRobots = false;
  // Points into W.Arena or into one of the items below, never into a list of W, so a growing
  // vector cannot leave it dangling.
  CVec2* PairTarget = nullptr;
  bool PairPositive = false;
  int PairCount = 0;
  CWall Wall;
  CBox Box;
  CCylinder Cylinder;
  CLight Light;
  CRobotStart Start;
};

// The world when the text is one that ReadWorld accepts; false otherwise.
bool StreamWorld(std::string_view text, CWorld& world) {
  // Any exception, running out of memory included, only means that the stream did not manage it.
  // The tree reader then has its turn and reports what is wrong.
  try {
    CWorld w;
    CWorldStream stream(w);
    // The start check has to wait for the end of the text, since the obstacles may be listed after
    // the robots.
    if (!json::sax_parse(text.begin(), text.end(), &stream)) return false;
    for (std::size_t i = 0; i < w.Robots.size(); ++i)
      if (!StartConflict(w, i).empty()) return false;
    // The lists grew by doubling; a world is kept for the whole run.
    w.Walls.shrink_to_fit();
    w.Boxes.shrink_to_fit();
    w.Cylinders.shrink_to_fit();
    w.Lights.shrink_to_fit();
    w.Robots.shrink_to_fit();
    world = std::move(w);
    return true;
  } catch (...) {
    return false;
  }
}

// True, with the error set, when the text is over the limit; exactly 16 MiB still passes.
bool TooLarge(std::string_view text, const std::string& fileName, std::string& error) {
  if (text.size() <= kMaxWorldFileBytes) return false;
  error = fileName + ": larger than " + std::to_string(kMaxWorldFileBytes >> 20) +
          " MiB: not a world file";
  return true;
}

}  // namespace

bool LoadWorldFromBuffer(std::string_view text, const std::string& fileName, CWorld& world,
                         std::string& error) {
  if (TooLarge(text, fileName, error)) return false;
  // A world read straight from the parser's events; anything it does not
  // accept is read again by the tree reader, which words the error.
  if (StreamWorld(text, world)) return true;
  return LoadWorldFromTree(text, fileName, world, error);
}

bool LoadWorldFromTree(std::string_view text, const std::string& fileName, CWorld& world,
                       std::string& error) {
  // Checked again because this function can also be called directly, without LoadWorldFromBuffer.
  if (TooLarge(text, fileName, error)) return false;
  try {
    json root;
    CJsonProblem problem;
    // Errors come at two levels: text that is not JSON is reported from the problem record, while
    // JSON that is no valid world throws out of ReadWorld and is worded in the handlers below.
    if (!ReadJson(text, root, problem)) {
      error = JsonProblemMessage(text, fileName, problem);
      return false;
    }
    CWorld w;
    ReadWorld(root, w);
    world = std::move(w);
    return true;
  } catch (const CFieldError& e) {
    error = e.Message(fileName);
  } catch (const std::exception& e) {
    error = fileName + ": " + e.what();
  } catch (...) {
    error = fileName + ": unreadable world";
  }
  return false;
}

bool LoadWorldFile(const std::string& path, CWorld& world, std::string& error) {
  std::error_code ec;
  // Tested first because on Linux a folder can be opened for reading and fails only at the read,
  // which would give a less helpful message. An error from the test itself counts as "not a
  // folder" and is left for the open to report.
  if (std::filesystem::is_directory(path, ec)) {
    error = path + ": is a folder, not a world file";
    return false;
  }
  // Cleared so that a value left by an earlier call is not reported. If the open fails without
  // setting errno, the message falls back on ENOENT.
  errno = 0;
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = path + ": cannot open the world file: " + std::strerror(errno ? errno : ENOENT);
    return false;
  }
  // Read one byte more than a world file may hold, so that an endless or
  // huge input (a device, say) is refused instead of read for ever.
  std::string text;
  // The size is only a hint for the reserve. It may be unavailable, as for a pipe, or change while
  // reading, so the loop below does not depend on it.
  const std::uintmax_t size = std::filesystem::file_size(path, ec);
  if (!ec)
    text.reserve(static_cast<std::size_t>(std::min<std::uintmax_t>(size, kMaxWorldFileBytes)) + 1);
  char chunk[1 << 16];
  // A short last chunk makes read fail but still leaves bytes in gcount, hence the second
  // condition. The loop ends as soon as the text is over the limit, so at most one chunk of 64 KiB
  // goes beyond it, and TooLarge then refuses the text.
  while (text.size() <= kMaxWorldFileBytes && (in.read(chunk, sizeof chunk) || in.gcount() > 0))
    text.append(chunk, static_cast<std::size_t>(in.gcount()));
  if (in.bad()) {
    error = path + ": cannot read the world file: " + std::strerror(errno ? errno : EIO);
    return false;
  }
  return LoadWorldFromBuffer(text, path, world, error);
}

namespace {

// Writes JSON text as the parser's dump(2) lays it out, piece by piece, with
// every line after the first indented by `indent` more spaces.
class CJsonText {
 public:
  // Keeps references to the buffer and the callback, so both must outlive the writer. An empty
  // callback means the text is never flushed.
  CJsonText(std::string& out, int indent, const std::function<void(std::string&)>& flush)
      : Out(out), Indent(indent), Flush(flush) {}

  // First says whether the innermost open bracket is still without elements. It decides on commas
  // and on whether the closing bracket gets a line of its own.
  void Open(char bracket) {
    Out += bracket;
    ++Level;
    First = true;
  }
  // An empty container stays on one line, as [] or {}. First becomes false because the container
  // just closed is itself an element of the one around it; there is no need to remember the outer
  // state.
  void Close(char bracket) {
    --Level;
    if (!First) NewLine();
    Out += bracket;
    First = false;
  }
  // The next element of an array.
  void Item() {
    // Flushing happens only between elements, before the comma. The callback gets the buffer
    // itself and has to empty it, or it is called again at the next element. What is written after
    // the last flush stays in the buffer for the caller.
    if (Flush && Out.size() >= kFlushBytes) Flush(Out);
    if (!First) Out += ',';
    NewLine();
    First = false;
  }
  // The next member of an object, up to its value.
  void Key(const char* key) {
    // The key is written without escaping, so it must be a plain name; text from a world goes
    // through String, which escapes it.
    Item();
    Out += '"';
    Out += key;
    Out += "\": ";
  }
  // As the parser writes it (its shortest form; null when not finite).
  void Number(double v) { Out += json(v).dump(); }
  void Whole(long long v) { Out += std::to_string(v); }
  void Bool(bool v) { Out += v ? "true" : "false"; }
  void String(const std::string& v) { Out += json(v).dump(); }
  void Pair(CVec2 v) {
    Open('[');
    Item();
    Number(v.X);
    Item();
    Number(v.Z);
    Close(']');
  }
  // A member of the object being written: its key and its value.
  void Number(const char* key, double v) {
    Key(key);
    Number(v);
  }
  void Pair(const char* key, CVec2 v) {
    Key(key);
    Pair(v);
  }

 private:
  // With Indent 4 and two open brackets the line starts with 4 + 2 * 2 = 8 spaces. Close lowers
  // Level first, which puts its bracket level with the line that opened it.
  void NewLine() {
    Out += '\n';
    Out.append(static_cast<std::size_t>(Indent + 2 * Level), ' ');
  }

  static constexpr std::size_t kFlushBytes = std::size_t{1} << 16;

  std::string& Out;
  int Indent;
  const std::function<void(std::string&)>& Flush;
  int Level = 0;
  bool First = true;
};

// Writes one member whose value is an array of objects; `write` fills in the members of each
// object. An empty vector gives [].
template <class T, class F>
void ListJson(CJsonText& j, const char* key, const std::vector<T>& items, F&& write) {
  j.Key(key);
  j.Open('[');
  for (const T& item : items) {
    j.Item();
    j.Open('{');
    write(item);
    j.Close('}');
  }
  j.Close(']');
}

}  // namespace

// Appends to `out` without a final newline, so the object can be placed inside other JSON text by
// way of `indent`. A new member has to be written at its alphabetical place, inside the nested
// objects too.
void AppendWorldJson(const CWorld& w, int indent, std::string& out,
                     const std::function<void(std::string&)>& flush) {
  // Keys in the order the parser's objects keep them: sorted.
  CJsonText j(out, indent, flush);
  j.Open('{');
  j.Key("arena");
  j.Open('{');
  j.Pair("center", w.Arena.Center);
  j.Pair("size", w.Arena.Size);
  j.Key("walled");
  j.Bool(w.Arena.Walled);
  j.Close('}');
  // The sensor model, the noise and reflectances only when set: a world
  // without them is written as before.
  ListJson(j, "boxes", w.Boxes, [&](const CBox& b) {
    j.Number("angle", b.Angle);
    j.Pair("center", b.Center);
    if (b.Reflectance != 1.0) j.Number("reflectance", b.Reflectance);
    j.Pair("size", b.Size);
  });
  ListJson(j, "cylinders", w.Cylinders, [&](const CCylinder& c) {
    j.Pair("center", c.Center);
    j.Number("radius", c.Radius);
    if (c.Reflectance != 1.0) j.Number("reflectance", c.Reflectance);
  });
  ListJson(j, "lights", w.Lights, [&](const CLight& l) {
    j.Number("intensity", l.Intensity);
    j.Pair("position", l.Position);
    j.Number("reach", l.Reach);
  });
  j.Key("name");
  j.String(w.Name);
  // Once one kind of noise is set all three are written, zeros included.
  if (w.Noise.Any()) {
    j.Key("noise");
    j.Open('{');
    j.Number("ambient", w.Noise.Ambient);
    j.Number("proximity", w.Noise.Proximity);
    j.Number("wheels", w.Noise.Wheels);
    j.Close('}');
  }
  j.Key("robot");
  j.Open('{');
  const motion::CProximityModel& model = w.Robot.Proximity;
  if (model.MmPerUnit != motion::kDefaultMmPerUnit) j.Number("mm_per_unit", model.MmPerUnit);
  if (model.Kind != motion::EProximityKind::Seed) {
    j.Key("proximity");
    // The built-in model goes out under its name, which ReadProximity turns back into the same
    // model. Any other table is written point by point as [mm, reading], the form it is read in.
    if (model.Name == "khepera") {
      j.String("khepera");
    } else {
      j.Open('[');
      for (const motion::CCalibrationPoint& p : model.Points) {
        j.Item();
        j.Pair({p.Mm, p.Reading});
      }
      j.Close(']');
    }
  }
  j.Number("radius", w.Robot.Radius);
  j.Number("sensor_range", w.Robot.SensorRange);
  j.Key("sensor_rays");
  j.Whole(w.Robot.SensorRays);
  j.Number("sensor_spread", w.Robot.SensorSpread);
  j.Close('}');
  ListJson(j, "robots", w.Robots, [&](const CRobotStart& r) {
    j.Number("heading", r.Heading);
    // Left out when empty, because both readers refuse an empty plug-in name.
    if (!r.Plugin.empty()) {
      j.Key("plugin");
      j.String(r.Plugin);
    }
    j.Pair("start", r.Position);
  });
  // Sequential is the default of CWorld and is left unsaid.
  if (w.Update == EUpdate::Synchronous) {
    j.Key("update");
    j.String("synchronous");
  }
  ListJson(j, "walls", w.Walls, [&](const CWall& x) {
    j.Pair("from", x.From);
    if (x.Reflectance != 1.0) j.Number("reflectance", x.Reflectance);
    j.Pair("to", x.To);
  });
  j.Close('}');
}

std::string WorldToJson(const CWorld& w) {
  std::string out;
  // A rough guess to spare regrowth, not a limit: a world with 8 items reserves 1024 + 128 * 8 =
  // 2048 bytes.
  out.reserve(1024 + 128 * (w.Walls.size() + w.Boxes.size() + w.Cylinders.size() + w.Lights.size() +
                            w.Robots.size()));
  AppendWorldJson(w, 0, out);
  out += '\n';
  return out;
}

// Built on the first call and kept until the program ends, so the reference stays valid. The text
// uses only keys that the stream reader knows.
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

// The result of the load is not looked at, so the text above must stay a world the loader accepts.
// A refused text would leave w as constructed, with no robots in it.
CWorld DefaultWorld() {
  CWorld w;
  std::string error;
  LoadWorldFromBuffer(DefaultWorldText(), "default world", w, error);
  return w;
}
