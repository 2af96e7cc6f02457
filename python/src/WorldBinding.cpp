/*
 * Gives Python a World class around CPyWorld, with ways to make, load, save, inspect and edit it.
 * Edits go through the Edit helper, which works on a copy and replaces the held world only after
 * CheckWorld has passed it. The world's JSON text is the common form: the check, saving, to_dict
 * and the list properties are all built from WorldToJson, so what Python sees has the structure of
 * a world file.
 */
#include "WorldBinding.h"

#include <pybind11/stl.h>

#include <fstream>

#include "WorldFile.h"

namespace {

using CPair = std::pair<double, double>;

// pybind11 fills the pair from any sequence of two numbers, so a list such as [1, 2] works as well
// as a tuple.
CVec2 Vec(const CPair& p) { return {p.first, p.second}; }

// Applies one edit and keeps it only when the loader accepts the result.
template <class TEdit>
void Edit(CPyWorld& w, TEdit edit) {
  // CheckWorld throws on a refused edit, which leaves before the move below and so keeps both the
  // world and its Edited flag as they were. Each edit copies the world and passes it through JSON
  // once, so the cost of adding an item grows with the size of the world.
  CWorld candidate = w.World;
  edit(candidate);
  CheckWorld(candidate, "world");
  w.World = std::move(candidate);
  w.Edited = true;
}

// Python's own json module parses the text, so the caller gets new plain dicts and lists on each
// call, and changing them does not change the world.
py::object Json(const CPyWorld& w) {
  return py::module_::import("json").attr("loads")(WorldToJson(w.World));
}

}  // namespace

// Writes the world out and reads it back, so that edits made in Python and files read from disk
// obey one set of rules. The world that was read back is dropped; only the verdict and the message
// count.
void CheckWorld(const CWorld& world, const std::string& label) {
  CWorld checked;
  std::string error;
  if (!LoadWorldFromBuffer(WorldToJson(world), label, checked, error)) throw py::value_error(error);
}

void BindWorld(py::module_& m) {
  py::class_<CPyWorld> world(m, "World",
                             R"(An arena with walls, boxes, cylinders, lights and robot starts.

Positions are (x, z) pairs in the ground plane, in world units (the robot is
0.5 units across, its sensors reach 1 unit); angles are degrees about the
vertical axis, positive turning left. Every change is checked as a world file
is: a refused change raises ValueError with the loader's message and leaves
the world as it was.)");
  world
      .def(py::init([] {
             // The fields in order are World, File, Builtin and Edited: no file, built in, not yet
             // changed.
             return CPyWorld{DefaultWorld(), {}, true, false};
           }),
           "The built-in default world, as World.default().")
      .def_static(
          "default",
          [] {
            return CPyWorld{DefaultWorld(), {}, true, false};
          },
          "The built-in default world (what `trivane-sim world` prints).")
      .def_static(
          "load",
          [](const std::string& path) {
            // A failed load throws before the return, so a partly filled world does not reach
            // Python.
            CPyWorld w;
            std::string error;
            if (!LoadWorldFile(path, w.World, error)) throw py::value_error(error);
            w.File = path;
            return w;
          },
          py::arg("path"),
          "Loads a JSON world file; a bad file raises ValueError with the same message as\n"
          "the command line (file, line and column or field, and what is wrong).")
      .def_static(
          "from_json",
          [](const std::string& text, const std::string& name) {
            // File stays empty and Builtin false, so the file property of such a world is None.
            CPyWorld w;
            std::string error;
            if (!LoadWorldFromBuffer(text, name, w.World, error)) throw py::value_error(error);
            return w;
          },
          py::arg("text"), py::arg("name") = "world", "A world from JSON text.")
      .def(
          "to_json", [](const CPyWorld& w) { return WorldToJson(w.World); },
          "The world as JSON text, as a world file holds it.")
      .def(
          "save",
          [](const CPyWorld& w, const std::string& path) {
            // An existing file is replaced. Binary mode writes the text's line ends unchanged.
            std::ofstream out(path, std::ios::binary);
            out << WorldToJson(w.World);
            // Closing flushes the buffer, so the test below also catches a write that fails only
            // at that point, as well as a file that could not be opened.
            out.close();
            if (!out) throw py::value_error(path + ": cannot write the world file");
          },
          py::arg("path"), "Writes the world as a JSON world file.")
      .def("to_dict", &Json, "The world as a dict of plain values (the JSON's structure).")
      .def_property(
          "name", [](const CPyWorld& w) { return w.World.Name; },
          [](CPyWorld& w, const std::string& n) { Edit(w, [&](CWorld& c) { c.Name = n; }); })
      .def_property_readonly(
          "file",
          [](const CPyWorld& w) {
            // Both branches are wrapped in py::object because the conditional operator needs one
            // common type.
            return w.File.empty() ? py::object(py::none()) : py::object(py::str(w.File));
          },
          "The file the world was loaded from, or None.")
      .def(
          "add_wall",
          [](CPyWorld& w, CPair from, CPair to) {
            // Capturing by reference is enough, since Edit calls the lambda before it returns.
            Edit(w, [&](CWorld& c) { c.Walls.push_back({Vec(from), Vec(to)}); });
          },
          py::arg("start"), py::arg("end"), "Adds a wall from `start` to `end`.")
      .def(
          "add_box",
          [](CPyWorld& w, CPair center, CPair size, double angle) {
            Edit(w, [&](CWorld& c) { c.Boxes.push_back({Vec(center), Vec(size), angle}); });
          },
          py::arg("center"), py::arg("size"), py::arg("angle") = 0.0,
          "Adds a box of `size` (along its own x and z) turned by `angle` degrees.")
      .def(
          "add_cylinder",
          [](CPyWorld& w, CPair center, double radius) {
            Edit(w, [&](CWorld& c) { c.Cylinders.push_back({Vec(center), radius}); });
          },
          py::arg("center"), py::arg("radius"), "Adds a cylinder.")
      .def(
          "add_light",
          [](CPyWorld& w, CPair position, double intensity, double reach) {
            Edit(w, [&](CWorld& c) { c.Lights.push_back({Vec(position), intensity, reach}); });
          },
          py::arg("position"), py::arg("intensity") = 1.0, py::arg("reach") = 5.0,
          "Adds a point light; `reach` is the distance at which its brightness has halved.")
      .def(
          "add_robot",
          [](CPyWorld& w, CPair start, double heading, const std::string& plugin) {
            // The plug-in text is stored as given, without being joined to the folder of the
            // world's file.
            Edit(w, [&](CWorld& c) { c.Robots.push_back({Vec(start), heading, plugin}); });
          },
          py::arg("start"), py::arg("heading") = 0.0, py::arg("plugin") = "",
          "Adds a robot start; `plugin` (a short name or path) is the robot's own plug-in,\n"
          "empty to let the simulation choose.")
      .def("__repr__", [](const CPyWorld& w) {
        return "<trivane.World \"" + w.World.Name + "\": " + std::to_string(w.World.Walls.size()) +
               " walls, " + std::to_string(w.World.Boxes.size()) + " boxes, " +
               std::to_string(w.World.Cylinders.size()) + " cylinders, " +
               std::to_string(w.World.Lights.size()) + " lights, " +
               std::to_string(w.World.Robots.size()) + " robot starts>";
      });
  // Read-only lists in the world file's form.
  for (const char* key : {"walls", "boxes", "cylinders", "lights", "robots"})
    world.def_property_readonly(
        key, [key](const CPyWorld& w) { return py::object(Json(w)[key]); },
        "A copy, as dicts in the world file's form.");
}
