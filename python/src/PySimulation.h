// The simulation as the module shows it: the host's CSimulation with robots
// driven by plug-ins or by Python controllers. Plug-in objects are created
// when the simulation first steps, in the current directory, so that a seed
// can still be chosen and a run folder can hold their files.
#pragma once

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "Experiment.h"
#include "PluginLoader.h"
#include "PythonRobot.h"
#include "Run.h"
#include "WorkingDirectory.h"
#include "WorldBinding.h"

namespace py = pybind11;

// Set for the length of a step or run; a second one is refused meanwhile.
struct CBusyFlag {
  std::atomic<bool>& Flag;
  explicit CBusyFlag(std::atomic<bool>& f) : Flag(f) {
    if (Flag.exchange(true))
      throw std::runtime_error(
          "the simulation is already stepping (in another thread, or a controller called it)");
  }
  ~CBusyFlag() { Flag = false; }
};

// Keyword arguments as the run command's options: flag=True is --flag, a
// dict gives NAME=VALUE once per item, a list repeats the option.
void AppendOptions(const py::dict& options, std::vector<std::string>& args);

class CPySimulation : private CExitReport {
 public:
  // experiment: the run command's seed, clock, param, load_one, load_all and
  // save_best options, given to each plug-in object at its creation.
  // folder: where the plug-in objects work (robot-i/ inside it for robot i
  // when there are several); empty: the current directory.
  CPySimulation(const CPyWorld& world, int tickMs, const std::string& folder,
                const py::kwargs& experiment);
  ~CPySimulation();
  CPySimulation(const CPySimulation&) = delete;
  CPySimulation& operator=(const CPySimulation&) = delete;

  // controller: None (the start's own plug-in, else umbra), a plug-in name
  // or path, or a Python controller. start/heading: None for the world's next start.
  // params: a Python controller's keyword parameters (None: none).
  void AddRobot(const py::object& controller, const py::object& start, const py::object& heading,
                bool ambient, const py::object& params = py::none());
  // One robot per world start not yet used, as the command line adds them.
  void AddWorldRobots(const std::string& plugin);
  void Step(long long ticks);
  // Runs the world and robots from their starts in a run folder through the
  // command line's run code; returns the folder. The simulation itself does
  // not move.
  std::string Run(const py::object& ticks, const py::object& out, const py::object& seed,
                  const py::kwargs& options);

  py::array_t<double> Poses() const;
  py::array_t<double> WorldPoses() const;
  py::array_t<double> Distances() const;
  py::array_t<double> Lights() const;
  py::dict Counters() const;
  py::list Identities() const;

  CSimulation& Sim() { return Runner.Simulation(); }
  const CSimulation& Sim() const { return Runner.Simulation(); }
  const CPyWorld& World() const { return WorldData; }
  // The world with the starts of the robots added so far.
  CWorld RobotsWorld() const;
  bool Started() const { return Began; }

 private:
  struct CSlot {
    std::string PluginPath;                // a plug-in robot
    std::unique_ptr<CPythonRobot> Python;  // or a Python one
  };
  CVec2 FreePlace() const;
  void CreateObjects();
  void EnterFolder(CWorkingDirectory& directory) const;
  void RaiseControllerError();
  void CheckIdle() const;
  // `ticks` ticks; false when a plug-in failed in them (Fault says how).
  bool TickPlugins(std::uint64_t ticks);
  bool TickWithPython(std::uint64_t ticks);
  // For exit() inside a plug-in while the simulation steps: names it (the
  // process then ends with exit status 1).
  void Exited(const CRunStatus& status) override;

  CPyWorld WorldData;
  CExperiment Experiment;
  std::string Folder;         // absolute; empty for the current directory
  bool RobotFolders = false;  // robot i in Folder/robot-i/
  py::dict ExperimentArgs;    // as given, for runs
  std::size_t NextStart = 0;
  bool StartsAsWorld = true;  // every robot at its world start, as the world gives it
  std::vector<CRobotStart> Starts;
  std::vector<CSlot> Slots;
  CControllerError Errors;
  CPluginModules Modules;  // the libraries, opened before and closed after the objects
  CRun Runner;             // the simulation, which owns the plug-in objects, and the fault policy
  bool Began = false;
  std::string Fault;  // what ended the simulation: a plug-in that failed in Step
  std::atomic<bool> Busy{false};
};

void BindSimulation(py::module_& m);
