// Simulation.run: the command line's run (CHeadlessRun via RunSimulation) on
// a world file holding the simulation's robots. Plug-in robots name their
// libraries; a Python robot names this module, which is a plug-in too: its
// GetTrivaneInterface hands out the Python robots queued for the run, in
// robot order, as the run creates its objects.
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>

#include "CommandLine.h"
#include "PluginFolders.h"
#include "PySimulation.h"
#include "RunCommand.h"
#include "WorldFile.h"

namespace fs = std::filesystem;

namespace {

std::deque<CPythonRobot*> Queued;

std::string ReadAll(std::FILE* f) {
  std::string text;
  std::rewind(f);
  char buffer[4096];
  std::size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
  return text;
}

// The command line's message without the program's name: its first line
// that is not a note.
std::string Message(const std::string& err) {
  std::size_t at = 0;
  while (at < err.size()) {
    const std::size_t end = std::min(err.find('\n', at), err.size());
    const std::string line = err.substr(at, end - at);
    at = end + 1;
    if (line.rfind("trivane-sim: note: ", 0) == 0) continue;
    for (const char* prefix : {"trivane-sim run: ", "trivane-sim: "})
      if (line.rfind(prefix, 0) == 0) return line.substr(std::string(prefix).size());
    if (!line.empty()) return line;
  }
  return "the run failed";
}

struct CCloseFile {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using CFile = std::unique_ptr<std::FILE, CCloseFile>;

// A folder of its own for the run's world file, removed afterwards.
struct CScratchWorld {
  std::string Dir;
  std::string File;
  CScratchWorld(const CWorld& world) {
    char name[] = "/tmp/trivane-world-XXXXXX";
    if (!::mkdtemp(name)) throw std::runtime_error("cannot make a folder for the run's world file");
    Dir = name;
    File = Dir + "/" + (world.Name.empty() ? std::string("world") : world.Name) + ".json";
    std::ofstream(File) << WorldToJson(world);
  }
  ~CScratchWorld() {
    std::error_code ec;
    fs::remove_all(Dir, ec);
  }
};

}  // namespace

void AppendOptions(const py::dict& options, std::vector<std::string>& args) {
  for (const auto& [key, value] : options) {
    std::string name = "--" + std::string(py::str(key));
    for (char& c : name)
      if (c == '_') c = '-';
    if (value.is_none() || (py::isinstance<py::bool_>(value) && !value.cast<bool>())) continue;
    if (py::isinstance<py::bool_>(value)) {
      args.push_back(name);
    } else if (py::isinstance<py::dict>(value)) {
      for (const auto& [k, v] : value.cast<py::dict>())
        args.insert(args.end(), {name, std::string(py::str(k)) + "=" + std::string(py::str(v))});
    } else if (py::isinstance<py::list>(value) || py::isinstance<py::tuple>(value)) {
      for (const auto& v : value) args.insert(args.end(), {name, std::string(py::str(v))});
    } else {
      args.insert(args.end(), {name, std::string(py::str(value))});
    }
  }
}

TRIVANE_EXPORT TrivaneInterface* GetTrivaneInterface() {
  if (Queued.empty()) return nullptr;
  CPythonRobot* robot = Queued.front();
  Queued.pop_front();
  return robot;
}

std::string CPySimulation::Run(const py::object& ticks, const py::object& out,
                               const py::object& seed, const py::kwargs& options) {
  CheckIdle();
  if (Slots.empty()) throw py::value_error("the simulation has no robots to run; add one first");
  CWorld world = RobotsWorld();
  std::vector<std::unique_ptr<CPythonRobot>> twins;
  for (std::size_t i = 0; i < Slots.size(); ++i) {
    if (Slots[i].Python) twins.push_back(Slots[i].Python->Twin());
    world.Robots[i].Plugin = Slots[i].Python ? ModuleFile() : Slots[i].PluginPath;
  }
  // A world unchanged from its file (or the built-in one), with a robot at
  // each of its starts, runs from that file as the command line would;
  // anything else from a file written for the run.
  std::vector<std::string> args = {"--tick-ms", std::to_string(Sim().TickMs()), "--quiet"};
  std::string chosen;
  bool asGiven = StartsAsWorld && !WorldData.Edited &&
                 Slots.size() == WorldData.World.Robots.size() &&
                 (WorldData.Builtin || !WorldData.File.empty());
  // (A start's own plug-in is left out: a short name would be looked up
  // beside the interpreter.)
  for (std::size_t i = 0; i < Slots.size() && asGiven; ++i) {
    if (chosen.empty()) chosen = Slots[i].PluginPath;
    asGiven = WorldData.World.Robots[i].Plugin.empty() && chosen == Slots[i].PluginPath;
  }
  std::unique_ptr<CScratchWorld> file;
  if (asGiven) {
    if (!chosen.empty()) args.push_back(chosen);
    if (!WorldData.Builtin) args.insert(args.end(), {"--world", WorldData.File});
  } else {
    file = std::make_unique<CScratchWorld>(world);
    args.insert(args.end(), {"--world", file->File});
  }
  if (!ticks.is_none()) args.insert(args.end(), {"--ticks", std::string(py::str(ticks))});
  if (!out.is_none())
    args.insert(args.end(),
                {"--out", std::string(py::str(py::module_::import("os").attr("fspath")(out)))});
  // The simulation's own experiment options, unless the run gives others.
  py::dict merged;
  for (const auto& [key, value] : ExperimentArgs) merged[key] = value;
  for (const auto& [key, value] : options) merged[key] = value;
  if (!seed.is_none()) merged["seed"] = seed;
  AppendOptions(merged, args);
  CRunOptions o;
  bool help = false;
  std::string error;
  if (!ParseRunOptions(args, o, help, error)) throw py::value_error(error);

  CBusyFlag busy(Busy);
  const CFile summary(std::tmpfile()), messages(std::tmpfile());
  if (!summary || !messages) throw std::runtime_error("cannot make the run's temporary files");
  int status = 0;
  Queued.clear();
  for (const auto& t : twins) Queued.push_back(t.get());
  Errors.Error.reset();
  Errors.EndRun = true;
  if (twins.empty()) {
    py::gil_scoped_release release;
    status = RunSimulation(o, summary.get(), messages.get());
  } else {
    status = RunSimulation(o, summary.get(), messages.get());
  }
  Errors.EndRun = false;
  Queued.clear();
  const std::string text = ReadAll(summary.get()), err = ReadAll(messages.get());
  if (Errors.Error) RaiseControllerError();
  const std::size_t at = text.find("output:");
  std::string folder;
  if (at != std::string::npos) {
    const std::size_t start = text.find_first_not_of(' ', at + 7);
    folder = text.substr(start, text.find('\n', start) - start);
  }
  if (status == 130 || status == 129 || status == 143) {
    if (status == 130) {
      PyErr_SetNone(PyExc_KeyboardInterrupt);
      throw py::error_already_set();
    }
    throw std::runtime_error("the run was ended by a signal; its files are complete in " + folder);
  }
  // Refused before it began (bad input), or failed while it ran (a file
  // that could not be written, a plug-in that crashed).
  if (status != 0 && folder.empty()) throw py::value_error(Message(err));
  if (status != 0) throw std::runtime_error(Message(err));
  return folder;
}
