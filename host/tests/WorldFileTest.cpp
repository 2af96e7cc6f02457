/*
 * Feeds world texts and files to the loader and holds it to exact outcomes: a filled CWorld, or a
 * false return with a message that begins with the source's name. Worlds that load are written
 * back with WorldToJson and loaded again, so reader and writer check each other. Two references
 * stand beside the code under test: TreeDump builds the expected text through the JSON library,
 * and LoadWorldFromTree gives the verdicts and messages that LoadWorldFromBuffer must share. The
 * tests share no state in memory; one makes a folder under the build directory and removes it at
 * its end.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>

#include "JsonField.h"
#include "WorldFile.h"

namespace {

struct CBadWorld {
  const char* Name;
  const char* Text;
  const char* Message;  // the whole message after "w.json"
};

// Mistakes in the text itself are placed by line and column, counted from 1. Mistakes in a value
// are placed by the path to it: /boxes/0/size/0 is the first number of the first box's size. A
// number too large for a double gets both.
TEST(WorldFile, BadWorldsAreRefusedWithPlaceAndReason) {
  // The trailing comma is reported at column 14, where ] stands in place of a value. The start
  // cases rest on the body radius 0.25: for a robot at the origin, a cylinder of radius 0.3
  // centred 0.5 away leaves a gap of 0.2, and two robots 0.3 apart are closer than the 0.5 their
  // radii add up to. In the last case the outer object is level 1, so the 100th bracket, at column
  // 110, opens level 101.
  const CBadWorld cases[] = {
      {"syntax: missing value", "{\n  \"name\": \n}", ":3:1: syntax error while parsing value"},
      {"syntax: trailing comma", "{\"boxes\": [1,]}", ":1:14: syntax error while parsing value"},
      {"empty file", "", ":1:1: syntax error while parsing value"},
      {"unknown top-level key", "{\"colour\": 1}",
       ": at /colour: unknown key \"colour\" (known keys: name, arena, robot, walls, boxes, "
       "cylinders, lights, robots)"},
      {"unknown key in a box", "{\"boxes\": [{\"center\": [1, 1], \"size\": [1, 1], \"spin\": 3}]}",
       ": at /boxes/0/spin: unknown key \"spin\" (known keys: center, size, angle)"},
      {"wrong type", "{\"name\": 7}", ": at /name: expected a string, found number 7"},
      {"wrong type in a pair", "{\"cylinders\": [{\"center\": [1, \"x\"], \"radius\": 1}]}",
       ": at /cylinders/0/center/1: expected a number, found string \"x\""},
      {"pair of three", "{\"lights\": [{\"position\": [1, 2, 3]}]}",
       ": at /lights/0/position: expected an array of two numbers [x, z], found array [1,2,3]"},
      {"negative size", "{\"boxes\": [{\"center\": [3, 3], \"size\": [-2, 1]}]}",
       ": at /boxes/0/size/0: must be greater than 0, found -2"},
      {"zero radius", "{\"cylinders\": [{\"center\": [3, 3], \"radius\": 0}]}",
       ": at /cylinders/0/radius: must be greater than 0, found 0"},
      {"missing field", "{\"boxes\": [{\"center\": [3, 3]}]}",
       ": at /boxes/0: missing key \"size\""},
      {"not an object", "[1, 2]", ": at /: expected an object, found array [1,2]"},
      {"rays not whole", "{\"robot\": {\"sensor_rays\": 2.5}}",
       ": at /robot/sensor_rays: expected a whole number from 1 to 15, found number 2.5"},
      {"absurd coordinate", "{\"walls\": [{\"from\": [0, 1e300], \"to\": [1, 1]}]}",
       ": at /walls/0/from/1: must lie between -1e6 and 1e6, found 1e+300"},
      {"no robots", "{\"robots\": []}", ": at /robots: a world needs at least one robot"},
      {"unknown update", "{\"update\": \"parallel\"}",
       ": at /update: expected \"sequential\" or \"synchronous\", found \"parallel\""},
      {"update not a string", "{\"update\": 1}",
       ": at /update: expected \"sequential\" or \"synchronous\", found 1"},
      {"start inside a box", "{\"boxes\": [{\"center\": [0, 0], \"size\": [4, 4]}]}",
       ": at /robots/0/start: the robot's start overlaps box 0 (/boxes/0)"},
      {"start touching a cylinder", "{\"cylinders\": [{\"center\": [0, 0.5], \"radius\": 0.3}]}",
       ": at /robots/0/start: the robot's start overlaps cylinder 0 (/cylinders/0)"},
      {"start across a wall", "{\"walls\": [{\"from\": [-1, 0.1], \"to\": [1, 0.1]}]}",
       ": at /robots/0/start: the robot's start overlaps wall 0 (/walls/0)"},
      {"start on another robot", "{\"robots\": [{\"start\": [0, 0]}, {\"start\": [0.3, 0]}]}",
       ": at /robots/1/start: the robot's start overlaps robot 0 (/robots/0)"},
      {"start outside the arena", "{\"robots\": [{\"start\": [9.9, 0]}]}",
       ": at /robots/0/start: the robot's start is not inside the arena's walls with room for "
       "the body (radius 0.250000)"},
      {"number beyond a double", "{\"boxes\": [{\"center\": [1, 2],\n  \"size\": [1e400, 1]}]}",
       ":2:12: at /boxes/0/size/0: number out of range, found 1e400"},
      {"negative number beyond a double", "{\"robots\": [{\"heading\": -1e400}]}",
       ":1:25: at /robots/0/heading: number out of range, found -1e400"},
      {"duplicate key", "{\"arena\": {\"size\": [5, 5], \"size\": [6, 6]}}",
       ": at /arena/size: duplicate key \"size\""},
      {"duplicate robot entry",
       "{\"robots\": [{\"start\": [0, 0]}, {\"plugin\": \"a\", \"plugin\": \"b\"}]}",
       ": at /robots/1/plugin: duplicate key \"plugin\""},
      {"nested just too deep",
       "{\"walls\": [[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[["
       "[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[",
       ":1:110: nested deeper than 100 levels of arrays and objects"},
  };
  for (const CBadWorld& c : cases) {
    SCOPED_TRACE(c.Name);
    CWorld w;
    std::string error;
    EXPECT_FALSE(LoadWorldFromBuffer(c.Text, "w.json", w, error));
    const std::string expected = std::string("w.json") + c.Message;
    // Only the front is compared, since a syntax error goes on in the parser's own words. A
    // message shorter than expected is returned whole by substr and fails the comparison.
    EXPECT_EQ(error.substr(0, expected.size()), expected) << error;
  }
}

TEST(WorldFile, DefaultWorldIsValidAndRoundTrips) {
  CWorld w;
  std::string error;
  // ASSERT rather than EXPECT, because the checks below index into the world and mean nothing if
  // it did not load.
  ASSERT_TRUE(LoadWorldFromBuffer(DefaultWorldText(), "default", w, error)) << error;
  EXPECT_EQ(w.Arena.Size.X, 20.0);
  EXPECT_EQ(w.Boxes.size() + w.Cylinders.size(), 5u);
  EXPECT_EQ(w.Lights.size(), 1u);
  ASSERT_EQ(w.Robots.size(), 1u);
  CWorld back;
  ASSERT_TRUE(LoadWorldFromBuffer(WorldToJson(w), "again", back, error)) << error;
  EXPECT_EQ(WorldToJson(back), WorldToJson(w));
  // A fixed value from the default text: if the angles were lost in both worlds alike, the two
  // texts above would still be equal.
  EXPECT_EQ(back.Boxes[1].Angle, 30.0);
}

TEST(WorldFile, TheUpdateIsReadAndWrittenOnlyWhenSynchronous) {
  struct Case {
    const char* Text;
    EUpdate Update;
    bool Written;
  };
  // The second case names the default outright, and it must still be left out when the world is
  // written.
  const Case cases[] = {{"{}", EUpdate::Sequential, false},
                        {"{\"update\": \"sequential\"}", EUpdate::Sequential, false},
                        {"{\"update\": \"synchronous\"}", EUpdate::Synchronous, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Text);
    CWorld w;
    std::string error;
    ASSERT_TRUE(LoadWorldFromBuffer(c.Text, "u.json", w, error)) << error;
    EXPECT_EQ(w.Update, c.Update);
    const std::string text = WorldToJson(w);
    // The search depends on the writer's spacing, one blank after the colon.
    EXPECT_EQ(text.find("\"update\": \"synchronous\"") != std::string::npos, c.Written) << text;
    CWorld back;
    // For a sequential world the written text has no such key, so this also checks that its
    // absence reads back as sequential.
    ASSERT_TRUE(LoadWorldFromBuffer(text, "again", back, error)) << error;
    EXPECT_EQ(back.Update, c.Update);
  }
}

TEST(WorldFile, MinimalWorldGetsDefaultsAndOneRobot) {
  CWorld w;
  std::string error;
  ASSERT_TRUE(LoadWorldFromBuffer("{}", "m.json", w, error)) << error;
  EXPECT_TRUE(w.Arena.Walled);
  // A missing "robots" key gives one robot, whereas an empty "robots" list is refused.
  ASSERT_EQ(w.Robots.size(), 1u);
  EXPECT_EQ(w.Robot.SensorRange, 1.0);
}

TEST(WorldFile, AValueInAMessageCostsNoMoreThanItsFirstCharacters) {
  // Far deeper than a writer that follows value by value could go.
  nlohmann::json deep = 1;
  // The move matters: without it each round would copy the whole nest built so far, recursing once
  // per level.
  for (int i = 0; i < 300000; ++i) deep = nlohmann::json::array({std::move(deep)});
  // The value's JSON text is cut after 37 characters and "..." brings it to 40. For a string the
  // opening quote counts among the 37, which leaves 36 of its characters; a short value, as in the
  // last check, comes whole.
  EXPECT_EQ(DescribeJson(deep), "array " + std::string(37, '[') + "...");
  nlohmann::json wide = nlohmann::json::array();
  for (int i = 0; i < 30; ++i) wide.push_back({{"k", i}});
  EXPECT_EQ(DescribeJson(wide), "array " + wide.dump().substr(0, 37) + "...");
  EXPECT_EQ(DescribeJson(nlohmann::json(std::string(100000, 'x'))),
            "string \"" + std::string(36, 'x') + "...");
  EXPECT_EQ(DescribeJson(nlohmann::json({{"a", {1, 2}}})), "object {\"a\":[1,2]}");
}

TEST(WorldFile, DeepNestingIsRefusedWhereverItIs) {
  // Far deeper than the stack could follow value by value.
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  // Place is the column of the bracket or brace that opens level 101. For "name" the brackets
  // begin at column 10 inside one object, so it is the 100th: 10 + 99 = 109. For a robot's start
  // three levels are already open and the brackets begin at column 23, so it is the 98th: 23 + 97
  // = 120. For the objects each level takes 5 characters from column 10 on: 10 + 99 * 5 = 505.
  const struct {
    const char* Name;
    std::string Text;
    const char* Place;
  } cases[] = {
      {"name", "{\"name\": " + deep + "}", ":1:109: "},
      {"a robot's start", "{\"robots\": [{\"start\": " + deep + "}]}", ":1:120: "},
      {"walls", "{\"walls\": " + deep + "}", ":1:110: "},
      {"objects",
       "{\"robot\":" +
           [] {
             // These objects are left unclosed; the depth must be refused before the end of the
             // text is reached, or the message would be a syntax error instead.
             std::string s;
             for (int i = 0; i < 50000; ++i) s += "{\"a\":";
             return s;
           }(),
       ":1:505: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    CWorld w;
    std::string error;
    EXPECT_FALSE(LoadWorldFromBuffer(c.Text, "w.json", w, error));
    EXPECT_EQ(error, std::string("w.json") + c.Place +
                         "nested deeper than 100 levels of arrays and objects");
  }
  // The deepest nesting allowed still gives the usual message.
  CWorld w;
  std::string error;
  // One object and 99 arrays make exactly 100 levels, the most that is accepted.
  EXPECT_FALSE(LoadWorldFromBuffer(
      "{\"name\": " + std::string(99, '[') + std::string(99, ']') + "}", "w.json", w, error));
  // Searching backwards from position 0 can match only at the very start, so this asks whether the
  // message begins with the text.
  EXPECT_EQ(error.rfind("w.json: at /name: expected a string, found array [[[[", 0), 0u) << error;
}

TEST(WorldFile, FilesThatAreNoWorldFilesAreNamedWithTheReason) {
  // The path is fixed, so two runs at once from the same build directory would disturb each other.
  // A folder left by an interrupted run does no harm, as create_directories accepts one that
  // exists.
  const std::string dir = std::string(TRIVANE_BUILD_DIR) + "/world-file-test";
  std::filesystem::create_directories(dir);
  const std::string big = dir + "/big.json";
  {
    // Valid JSON, but larger than any world: refused without being parsed.
    std::ofstream out(big);
    // 16 << 20 is 16 MiB of x alone; the 12 characters around them put the file just over the
    // limit. The enclosing block closes the stream, so the whole file is on disk before it is
    // loaded.
    out << "{\"name\": \"" << std::string(16 << 20, 'x') << "\"}";
  }
  // /dev/zero has no end, so the loader must stop by counting what it reads; the size reported for
  // the path would not tell it. This case and the "No such file or directory" wording tie the test
  // to Unix-like systems.
  const struct {
    const char* Name;
    std::string Path;
    std::string Message;
  } cases[] = {
      {"missing", "/nonexistent/world.json",
       "/nonexistent/world.json: cannot open the world file: No such file or directory"},
      {"a folder", dir, dir + ": is a folder, not a world file"},
      {"endless", "/dev/zero", "/dev/zero: larger than 16 MiB: not a world file"},
      {"too large", big, big + ": larger than 16 MiB: not a world file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    CWorld w;
    std::string error;
    EXPECT_FALSE(LoadWorldFile(c.Path, w, error));
    EXPECT_EQ(error, c.Message);
  }
  // Reached even when a case fails, since the loop uses only EXPECT.
  std::filesystem::remove_all(dir);
}

TEST(WorldFile, ArbitraryBytesNeverEscape) {
  // The loader is a function of bytes: truncations of a valid file and a few
  // binary strings must all come back as errors or worlds, never throw.
  const std::string text = DefaultWorldText();
  for (std::size_t n = 0; n < text.size(); n += 7) {
    CWorld w;
    std::string error;
    // The view is not ended by a NUL at the cut, so the loader must go by its length. The first
    // cut, at 0, is the empty text.
    const bool ok = LoadWorldFromBuffer(std::string_view(text).substr(0, n), "cut", w, error);
    EXPECT_TRUE(ok || error.rfind("cut:", 0) == 0) << error;
  }
  // The length is given because the third byte is NUL, where a string made from the bare literal
  // would end.
  const std::string binary("\xff\xfe\x00{\"a\x80\":1}", 12);
  CWorld w;
  std::string error;
  EXPECT_FALSE(LoadWorldFromBuffer(binary, "bin", w, error));
  EXPECT_EQ(error.rfind("bin:", 0), 0u);
}

// The world as the parser's own tree dumps it: what WorldToJson's text must
// be, byte for byte (run.json and the Python bindings read it).
std::string TreeDump(const CWorld& w) {
  using nlohmann::json;
  auto pair = [](CVec2 v) { return json::array({v.X, v.Z}); };
  // The library's json keeps object keys sorted, so the order of these assignments has no effect
  // and WorldToJson must write "arena" first and "walls" last. No "update" is set here, so only
  // sequential worlds can be compared.
  json root = json::object();
  root["name"] = w.Name;
  // A braced list whose elements are all pairs led by a string becomes an object. The pairs of
  // numbers go through json::array and stay arrays.
  root["arena"] = {
      {"center", pair(w.Arena.Center)}, {"size", pair(w.Arena.Size)}, {"walled", w.Arena.Walled}};
  root["robot"] = {{"radius", w.Robot.Radius},
                   {"sensor_range", w.Robot.SensorRange},
                   {"sensor_rays", w.Robot.SensorRays},
                   {"sensor_spread", w.Robot.SensorSpread}};
  json walls = json::array(), boxes = json::array(), cylinders = json::array(),
       lights = json::array(), robots = json::array();
  for (const CWall& x : w.Walls) walls.push_back({{"from", pair(x.From)}, {"to", pair(x.To)}});
  for (const CBox& b : w.Boxes)
    boxes.push_back({{"center", pair(b.Center)}, {"size", pair(b.Size)}, {"angle", b.Angle}});
  for (const CCylinder& c : w.Cylinders)
    cylinders.push_back({{"center", pair(c.Center)}, {"radius", c.Radius}});
  for (const CLight& l : w.Lights)
    lights.push_back(
        {{"position", pair(l.Position)}, {"intensity", l.Intensity}, {"reach", l.Reach}});
  for (const CRobotStart& r : w.Robots) {
    json j = {{"start", pair(r.Position)}, {"heading", r.Heading}};
    if (!r.Plugin.empty()) j["plugin"] = r.Plugin;
    robots.push_back(j);
  }
  root["walls"] = walls;
  root["boxes"] = boxes;
  root["cylinders"] = cylinders;
  root["lights"] = lights;
  root["robots"] = robots;
  // dump throws on text that is not valid UTF-8, so the names and plugins compared here must be
  // valid.
  return root.dump(2) + "\n";
}

TEST(WorldFile, WrittenWorldIsTheTreesDump) {
  const double inf = std::numeric_limits<double>::infinity();
  // This world goes only to the two writers and is not loaded, so it can hold values that no world
  // file could give.
  CWorld every = DefaultWorld();
  // The NUL is joined on as a string of its own, because inside the literal it would end the name
  // there.
  every.Name = "quote \" back \\ tab \t nul " + std::string(1, '\0') + " \u00e9\u4e16";
  every.Arena = {{-0.0, 1e-300}, {1e15, 1e16}, false};
  every.Robot = {0.1, 1.0 / 3.0, 15, 90.0};
  every.Walls.push_back({{123456.789, -5e-5}, {-0.0001, 0.00012345}});
  // The ends of the double range: the smallest positive value and the largest finite one.
  every.Boxes.push_back({{4.94e-324, 1.7976931348623157e308}, {2.5, 1e21}, -180.0});
  // JSON has no infinity or NaN; the library's dump writes null for them, and so must WorldToJson.
  every.Cylinders.push_back({{inf, -inf}, std::numeric_limits<double>::quiet_NaN()});
  every.Robots.push_back({{1.5, -2.0}, 359.99, "../plugins/custom.so"});
  CWorld empty;
  // Writing must accept a world without robots even though loading refuses one.
  empty.Robots.clear();
  const struct {
    const char* Name;
    CWorld World;
  } cases[] = {{"default", DefaultWorld()}, {"every kind and edge", every}, {"empty lists", empty}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string text = WorldToJson(c.World);
    EXPECT_EQ(text, TreeDump(c.World));
    // As a member of a record: each line after the first indented more.
    std::string member;
    AppendWorldJson(c.World, 4, member);
    std::string indented;
    // Stops before the last character, the newline that ends WorldToJson's text and that a member
    // goes without.
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
      indented += text[i];
      // Line breaks inside strings are written as escapes, so a raw newline is always a break in
      // the layout. A line indented by 2 ends up indented by 6.
      if (text[i] == '\n') indented += "    ";
    }
    EXPECT_EQ(member, indented);
  }
}

TEST(WorldFile, StreamedWorldsAreTheTreesWorlds) {
  // Files read straight into the world and files the stream leaves to the
  // tree reader (its errors, or anything unusual) come out alike.
  const char* const cases[] = {
      DefaultWorldText().c_str(),
      "{}",
      " {\"robots\": [{}], \"name\": \"\\u00e9\\n\\\"x\\\"\", \"arena\": {\"walled\": false}}",
      "{\"robot\": {\"sensor_rays\": 15, \"sensor_spread\": 90, \"radius\": 1e-3, "
      "\"sensor_range\": 2E0}, \"arena\": {\"size\": [100, 1e2], \"center\": [-0, 0.0]}}",
      "{\"walls\": [{\"to\": [1, 2], \"from\": [-3, -4.5]}], \"lights\": [{\"position\": [5, 5]},"
      " {\"reach\": 0.5, \"intensity\": 0, \"position\": [-5, 5]}], \"boxes\": [], "
      "\"cylinders\": [{\"radius\": 0.5, \"center\": [3, 3]}]}",
      "{\"robots\": [{\"start\": [1, 1], \"heading\": -1000000, \"plugin\": \"genetic\"}, "
      "{\"start\": [-1, -1], \"heading\": 18446744073709551615e-13}]}",
      "{\"boxes\": [{\"center\": [3, 3], \"size\": [1, 1], \"angle\": 9223372036854775807e-13}]}",
      "{\"robot\": {\"sensor_rays\": 3.0}}",
      "{\"robot\": {\"sensor_rays\": 18446744073709551615}}",
      "{\"robot\": {\"sensor_rays\": -1}}",
      "{\"robot\": {\"sensor_spread\": 90.000001}}",
      "{\"robots\": [{\"plugin\": \"\"}]}",
      "{\"robots\": [{\"plugin\": null}]}",
      "{\"arena\": {\"size\": [1, 0]}}",
      "{\"arena\": {\"walled\": 1}}",
      "{\"walls\": [{\"from\": [0, 5]}]}",
      "{\"walls\": [{\"from\": [0, 5], \"to\": [[1], 2]}]}",
      "{\"lights\": [{\"position\": [5, 5], \"intensity\": -0.5}]}",
      "{\"cylinders\": [[3, 3]]}",
      "{\"cylinders\": {\"center\": [3, 3]}}",
      "{\"name\": \"a\"} x",
      "{\"name\": \"a\", \"name\": \"b\"}",
      "{\"boxes\": [{\"center\": [3, 3], \"size\": [1, 1]}, {\"center\": [3, 3], \"size\": [1]}]}",
      "{\"robots\": [{\"start\": [0, 0]}, {\"start\": [0, 0.4]}]}",
      "\"world\"",
      "[]",
      "null",
  };
  for (const char* text : cases) {
    SCOPED_TRACE(text);
    CWorld streamed, tree;
    std::string error, treeError;
    const bool ok = LoadWorldFromBuffer(text, "w.json", streamed, error);
    // The table does not say which texts load; what counts is that both readers reach the same
    // verdict.
    ASSERT_EQ(ok, LoadWorldFromTree(text, "w.json", tree, treeError));
    EXPECT_EQ(error, treeError);
    if (ok) {
      // Text shows what comparing doubles would miss: 0.0 and -0.0 are equal but print
      // differently, which matters for the case with a centre of -0.
      EXPECT_EQ(WorldToJson(streamed), WorldToJson(tree));
    }
  }
}

}  // namespace
