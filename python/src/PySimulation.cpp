/*
 * Steps a simulated world for Python and returns its state as numpy arrays. Adding a robot checks
 * its start and controller, then records them in Starts and Slots, which keep the same order as
 * the simulation's robots, so one index serves all three. A step first gives an object or a
 * controller to the robots still without one, then ticks in one of two loops: with the GIL
 * released if all robots are plug-ins, tick by tick with the GIL held otherwise. A controller's
 * exception is stored during the tick and raised after it, while a plug-in's failure is kept in
 * Fault and makes later steps refuse to start.
 */
#include "PySimulation.h"

#include <fcntl.h>
#include <pybind11/numpy.h>
#include <pybind11/stl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "CommandLine.h"
#include "OpenFiles.h"
    #include "PictureModule.h"
    #include "PluginFolders.h"
#include "WorldCheck.h"
#include "WorldFile.h"

    namespace fs = std::filesystem;

namespace {

// Ticks between looks at Python's signal handlers (Ctrl-C ends a long step).
constexpr std::uint64_t kSignalEvery = 4096;

// "maps/a.world" gives "maps"; a bare file name gives ".", the current directory.
std::string ParentFolder(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : path.substr(0, slash);
}

// Fills a (robots, columns) array by calling value(robot, column) for each cell. The unchecked
// view tests no bounds, so the loops must stay within the shape given on creation. Without robots
// the result has zero rows but still the right number of columns.
template <class TValue>
py::array_t<double> PerRobot(const CSimulation& sim, std::size_t columns, TValue value) {
  py::array_t<double> a({sim.RobotCount(), columns});
  auto v = a.mutable_unchecked<2>();
  for (std::size_t i = 0; i < sim.RobotCount(); ++i)
    for (std::size_t k = 0; k < columns; ++k) v(i, k) = value(sim.Robot(i), k);
  return a;
}

// The arena picture with each robot where it is now, as PNG bytes for a
// notebook; None in a build without pictures or when it cannot be drawn.
py::object ArenaPng(const CPySimulation& s) {
#if TRIVANE_GUI
  std::vector<CRobotMark> marks;
  for (std::size_t i = 0; i < s.Sim().RobotCount(); ++i) {
    const CRobot& r = s.Sim().Robot(i);
    // The body's rotY counts from the robot's start, so the start's heading is added to get the
    // heading in the world, as WorldPoses() does.
    marks.push_back({r.Center, r.Start.Heading + r.Body.rotY});
  }
  const CWorld world = s.RobotsWorld();
  char name[] = "/tmp/trivane-arena-XXXXXX";
  // mkstemp writes the unique name into the array, which is why it is not a const string. The file
  // it creates just reserves the name: the descriptor is closed, the drawing writes by name, and
  // the file is unlinked whether or not the drawing worked.
  const int fd = ::mkstemp(name);
  if (fd < 0) return py::none();
  ::close(fd);
  std::string error, bytes;
  const std::string title = world.Name + ": " + std::to_string(s.Sim().Ticks()) + " ticks";
  if (DrawArenaPicture(world, {}, CVisitMap(), marks, title, name, error)) {
    std::FILE* f = std::fopen(name, "rb");
    char buffer[65536];
    // A file that cannot be opened skips the loop through the null test, leaving `bytes` empty,
    // and the caller gets None as for a failed drawing.
    for (std::size_t n; f != nullptr && (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;)
      bytes.append(buffer, n);
    if (f != nullptr) std::fclose(f);
  }
  ::unlink(name);
  if (bytes.empty()) return py::none();
  return py::bytes(bytes);
#else
  (void)s;
  return py::none();
#endif
}

}  // namespace

// The parsed options are dropped; the call serves to raise the command line's message for a wrong
// argument before anything is changed.
void CheckRunArguments(const std::vector<std::string>& args) {
  CRunOptions options;
  bool help = false;
  std::string error;
  if (!ParseRunOptions(args, options, help, error)) throw py::value_error(error);
}

CPySimulation::CPySimulation(const CPyWorld& world, int tickMs, const std::string& folder,
                             const py::kwargs& experiment)
    : WorldData(world) {
  if (!folder.empty()) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    // The result of create_directories is not looked at, since what counts is whether a folder is
    // there now: one that existed before is as good as a new one.
    if (!fs::is_directory(folder, ec))
      throw py::value_error(folder + ": cannot create the plug-ins' folder");
    // Steps change the process's current directory, and a relative path would then lead elsewhere.
    // Given in /w, "logs/./a" is kept as "/w/logs/a".
    Folder = fs::absolute(folder, ec).lexically_normal().string();
  }
  for (const auto& [key, value] : experiment) {
    const std::string name = py::str(key);
    // The parser below knows the run command's other options too, such as --ticks, so names that
    // make no sense for a simulation are turned away here, with the TypeError Python gives for an
    // unexpected keyword.
    if (name != "seed" && name != "clock" && name != "param" && name != "load_one" &&
        name != "load_all" && name != "save_best")
      throw py::type_error("Simulation() got an unexpected keyword argument '" + name +
                           "' (it takes seed, clock, param, load_one, load_all, save_best)");
  }
  // The tick length takes the same path as the keyword options, so one parser judges them all and
  // words the errors.
  std::vector<std::string> args = {"--tick-ms", std::to_string(tickMs)};
  AppendOptions(experiment, args);
  for (const auto& [key, value] : experiment) ExperimentArgs[key] = value;
  CRunOptions options;
  bool help = false;
  std::string error;
  if (!ParseRunOptions(args, options, help, error) ||
      !CheckExperiment(options.Experiment, Experiment, error))
    throw py::value_error(error);
  CWorld empty = world.World;
  // The world's starts are not robots yet: AddRobot() takes them one by one through NextStart, so
  // the simulation begins with none.
  empty.Robots.clear();
  // The host's sensor and motor noise repeats from seed= (1 without it).
  Runner.MakeSimulation(empty, tickMs)
      .SeedNoise(Experiment.HasSeed() ? Experiment.Options.Seed : 1);
  // The runner is given this object's address for Exited(), one reason why the class must stay
  // uncopyable.
  Runner.SetExitReport(this);
}

// Tries the grid points from the centre outwards and returns the first one without a conflict;
// throws when all are taken.
CVec2 CPySimulation::FreePlace() const {
  // Points of a grid three radii apart over the arena, nearest its centre first.
  CWorld w = RobotsWorld();
  const CArena& a = w.Arena;
  const double step = 3.0 * w.Robot.Radius;
  // The cast rounds down, which keeps the points inside the arena's half size. With a radius of 25
  // and a width of 500 the step is 75 and nx is int(250 / 75) = 3: seven columns, from -225 to 225
  // about the centre.
  const int nx = static_cast<int>(a.Size.X * 0.5 / step),
            nz = static_cast<int>(a.Size.Z * 0.5 / step);
  std::vector<std::pair<int, int>> points;
  for (int i = -nx; i <= nx; ++i)
    for (int k = -nz; k <= nz; ++k) points.push_back({i, k});
  // Squared grid distances are enough for the order. Being stable, the sort keeps equal points in
  // the order they were made, so the same world gives the same place: after (0, 0) come (-1, 0),
  // (0, -1), (0, 1) and (1, 0).
  std::stable_sort(points.begin(), points.end(), [](auto p, auto q) {
    return p.first * p.first + p.second * p.second < q.first * q.first + q.second * q.second;
  });
  // A trial robot at the end of the copied list; each point is written into it and tested against
  // the robots before it.
  w.Robots.emplace_back();
  for (const auto& [i, k] : points) {
    w.Robots.back().Position = {a.Center.X + i * step, a.Center.Z + k * step};
    if (StartConflict(w, w.Robots.size() - 1).empty()) return w.Robots.back().Position;
  }
  throw py::value_error("there is no free place left for another robot; give start=(x, z)");
}

CWorld CPySimulation::RobotsWorld() const {
  CWorld w = WorldData.World;
  // The world's own starts give way to those of the robots added so far. An unused world start
  // therefore reserves no room: a robot placed there with start= can make that start be refused
  // later.
  w.Robots = Starts;
  return w;
}

// Only looks at the flag, where CBusyFlag takes it. AddRobot() needs this because a controller
// calling it from within a tick would grow Slots and the robot list while that tick is going
// through them.
void CPySimulation::CheckIdle() const {
  if (Busy)
    throw std::runtime_error(
        "the simulation is already stepping (in another thread, or a controller called it)");
}

void CPySimulation::AddRobot(const py::object& controller, const py::object& start,
                             const py::object& heading, bool ambient, const py::object& params) {
  CheckIdle();
  // Anything but None or a string counts as Python for the params= tests; whether it really is a
  // controller is settled further down. So the number 5 with a params dict passes here and gets
  // the TypeError about a robot's controller.
  const bool python = !controller.is_none() && !py::isinstance<py::str>(controller);
  if (!params.is_none() && !python)
    throw py::value_error(
        "params= are a Python controller's keyword parameters; a plug-in's are "
        "Simulation(param={...})");
  if (!params.is_none() && !py::isinstance<py::dict>(params))
    throw py::type_error("params= takes a dict of keyword parameters, found " +
                         std::string(py::str(params.get_type().attr("__name__"))));
  const std::vector<CRobotStart>& worldStarts = WorldData.World.Robots;
  CRobotStart s;
  // A given start= uses up no world start. A heading= alone does take the next one and replaces
  // just its heading.
  const bool fromWorld = start.is_none() && NextStart < worldStarts.size();
  if (fromWorld) {
    s = worldStarts[NextStart];
  } else if (start.is_none()) {
    s.Position = FreePlace();
  } else {
    const auto p = start.cast<std::pair<double, double>>();
    s.Position = {p.first, p.second};
  }
  if (!heading.is_none()) s.Heading = heading.cast<double>();

  CSlot slot;
  if (controller.is_none() || py::isinstance<py::str>(controller)) {
    std::string name = controller.is_none() ? std::string() : controller.cast<std::string>();
    std::string base;
    // A plug-in named by the world's start is looked up from the world file's folder. A name from
    // the caller, or the default, has an empty base.
    if (name.empty() && fromWorld && !s.Plugin.empty()) {
      name = s.Plugin;
      base = ParentFolder(WorldData.File);
    }
    if (name.empty()) name = "umbra";
    std::string error;
    if (!ResolvePluginIn(name, base, ModulePluginFolders(), slot.PluginPath, error))
      throw py::value_error(error);
    // Opened just to find a bad library now instead of at the first step. This handle ends with
    // the block; the objects are made later through Modules.
    CPluginModule library;
    if (!library.Open(slot.PluginPath, error)) throw py::value_error(error);
    s.Plugin = name;
  } else if (IsPythonController(controller)) {
    // Slots.size() is the index this robot will have, as its slot is pushed last. Errors is shared
    // by the Python controllers, and the index tells which one raised.
    slot.Python = std::make_unique<CPythonRobot>(
        controller, ambient, Slots.size(), Errors,
        params.is_none() ? py::dict() : py::reinterpret_borrow<py::dict>(params));
    s.Plugin.clear();
  } else {
    throw py::type_error(
        "a robot's controller is a plug-in (a short name or a path), a callable "
        "taking the eight distances, or an object with step(distances, dt); "
        "found " +
        std::string(py::str(controller.get_type().attr("__name__"))));
  }
  // The start must be free, as a world file's would have to be.
  CWorld candidate = RobotsWorld();
  // Up to and including CheckWorld() only local values have changed, so a refused robot leaves
  // NextStart, Starts and Slots as they were and the caller can try again. Any new test belongs
  // above the updates below.
  candidate.Robots.push_back(s);
  CheckWorld(candidate, "robot " + std::to_string(Slots.size()));

  if (fromWorld) ++NextStart;
  // Once false this stays false: one robot with a given start or heading, or with a Python
  // controller, is enough.
  StartsAsWorld = StartsAsWorld && fromWorld && heading.is_none() && !slot.Python;
  Starts.push_back(s);
  // Added without a plug-in; the null pointer is what CreateObjects() looks for at the next step.
  Runner.Simulation().AddRobot(s, nullptr);
  Runner.SetPluginLabel(Slots.size(), slot.PluginPath);
  Slots.push_back(std::move(slot));
}

void CPySimulation::AddWorldRobots(const std::string& plugin) {
  const std::size_t total = WorldData.World.Robots.size();
  // AddRobot() moves NextStart on, which ends the loop. If it throws, the robots added before that
  // stay.
  while (NextStart < total) {
    // None makes AddRobot() use the start's own plug-in. With starts naming "genetic" and nothing,
    // and plugin "survival", the calls get None and then "survival".
    const bool own = !WorldData.World.Robots[NextStart].Plugin.empty();
    AddRobot(own || plugin.empty() ? py::object(py::none()) : py::object(py::str(plugin)),
             py::none(), py::none(), false);
  }
}

CPySimulation::~CPySimulation() {
  // The learning plug-ins finish their files when they are released.
  CWorkingDirectory directory;
  if (!Folder.empty()) directory.Enter(Folder);
  // Released here and not left to Runner's destructor, which runs after `directory` is gone. A
  // failed Enter() is passed over, as a destructor must not throw.
  Runner.Release();
}

void CPySimulation::EnterFolder(CWorkingDirectory& directory) const {
  if (!Folder.empty() && !directory.Enter(Folder))
    throw py::value_error(Folder + ": cannot enter the plug-ins' folder");
}

// Runs at each step but passes over robots that have their object, so one added between steps gets
// its own at the next step.
void CPySimulation::CreateObjects() {
  CWorkingDirectory directory;
  EnterFolder(directory);
  if (!Began) {
    // Decided once, at the first step. With one robot then, a second added later works in Folder
    // itself, and files already being written keep their place.
    RobotFolders = !Folder.empty() && Slots.size() > 1;
    std::string error;
    if (RobotFolders && !RoomForRobotFolders(Slots.size(), error)) throw py::value_error(error);
  }
  // Set before the loop, so that if creating robot 2 fails, the next step goes on from there with
  // the same choice of folders.
  Began = true;
  for (std::size_t i = 0; i < Slots.size(); ++i) {
    CRobot& robot = Runner.Simulation().Robot(i);
    if (robot.Plugin) continue;
    const std::string dir = RobotFolders ? Folder + "/robot-" + std::to_string(i) : Folder;
    if (RobotFolders) {
      // As a run does: each robot's files in a folder of its own.
      std::error_code ec;
      fs::create_directory(dir, ec);
      // The open settles whether the folder is usable, so create_directory's error is not read.
      // O_DIRECTORY refuses a plain file of that name, and O_CLOEXEC keeps the descriptor out of
      // programs a plug-in may start. The fchdir makes the folder current while the object is
      // created.
      const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      if (fd < 0 || ::fchdir(fd) != 0) {
        if (fd >= 0) ::close(fd);
        throw py::value_error(dir + ": cannot enter the robot's folder");
      }
      // The descriptor is handed to the simulation; this function closes it just on the failure
      // path above.
      Runner.Simulation().SetRobotFolder(i, fd);
    }
    if (Slots[i].Python) {
      Runner.Simulation().Attach(robot, Slots[i].Python.get());
      continue;
    }
    std::string error;
    CPluginObject object;
    bool folderTaken = false;
    {
      // The variables depend on the robot's index, so each object gets a scope of its own.
      // FolderAccepted() must be asked before that scope ends, hence the two results declared
      // outside it.
      CPluginEnvironment environment(Experiment.Variables(i));
      environment.TellFolder(dir);
      object = Modules.Create(Slots[i].PluginPath, error);
      folderTaken = environment.FolderAccepted();
    }
    if (!object) throw py::value_error(error);
    // It writes into the folder it was told: no change of directory per call.
    if (folderTaken) Runner.Simulation().SetRobotFolder(i, -1);
    Runner.Simulation().Attach(robot, std::move(object));
  }
}

// Takes the stored exception out and clears the store before throwing. Left in place, it would be
// raised again after the first tick of each later step.
void CPySimulation::RaiseControllerError() {
  py::error_already_set e = std::move(*Errors.Error);
  Errors.Error.reset();
  const py::object value = e.value();
  // Older Pythons have no add_note; there the exception goes out without the robot and tick.
  if (py::hasattr(value, "add_note"))
    value.attr("add_note")("raised by the controller of robot " + std::to_string(Errors.Robot) +
                           " at tick " + std::to_string(Errors.Tick));
  throw e;
}

// The order matters: a wrong count or an earlier fault is refused before anything is touched, the
// busy flag is taken before objects are created, and its destructor gives it back on each way out,
// exceptions included.
void CPySimulation::Step(long long ticks) {
  CheckRunArguments({"--ticks", std::to_string(ticks)});
  if (!Fault.empty()) throw std::runtime_error(Fault + "; the simulation cannot go on");
  CBusyFlag busy(Busy);
  CreateObjects();
  CWorkingDirectory directory;
  // Entered anew, because CreateObjects() may have moved through the robots' folders and its own
  // directory object has ended.
  EnterFolder(directory);
  bool python = false;
  // One Python robot is enough to keep the GIL for the whole step, since its controller is called
  // within the tick.
  for (const CSlot& s : Slots) python = python || s.Python;
  // A plug-in's crash ends the step, not the interpreter, with Python robots
  // beside it too (their controllers' calls are left outside the net: a
  // crash in the interpreter must not be jumped out of).
  Runner.CatchCrashes(true);
  const auto n = static_cast<std::uint64_t>(ticks);
  // False means a failed plug-in; a controller's exception or Ctrl-C leaves as a throw and sets no
  // Fault, so the simulation can be stepped again.
  if (python ? TickWithPython(n) : TickPlugins(n)) return;
  // Worded as the run words it; the robot has lost its plug-in for good.
  Fault = Runner.Status().Message;
  throw std::runtime_error(Fault);
}

bool CPySimulation::TickPlugins(std::uint64_t n) {
  py::gil_scoped_release release;
  const CRun::CTicking ticking(Runner);
  for (std::uint64_t done = 0; done < n;) {
    // 10000 ticks run as 4096, 4096 and 1808, with a look at the signals after the first two
    // chunks. A shorter last chunk needs none, as the call is about to return to Python.
    const std::uint64_t chunk = std::min(n - done, kSignalEvery);
    if (!Runner.Tick(chunk)) return false;
    done += chunk;
    if (done % kSignalEvery == 0) {
      // Python's functions need the GIL, taken back just for this look. If the look throws, the
      // scopes unwind and the GIL is held again when the exception reaches the caller.
      py::gil_scoped_acquire acquire;
      if (PyErr_CheckSignals() != 0) throw py::error_already_set();
    }
  }
  return true;
}

bool CPySimulation::TickWithPython(std::uint64_t n) {
  const CRun::CTicking ticking(Runner);  // the net put up once for the whole step
  for (std::uint64_t i = 0; i < n; ++i) {
    // One tick per call, so that a controller's exception is seen right after the tick it came
    // from and not after a whole chunk.
    if (!Runner.Tick(1)) return false;
    if (Errors.Error) {
      Errors.Tick = Runner.Simulation().Ticks();
      RaiseControllerError();
    }
    if ((i + 1) % kSignalEvery == 0 && PyErr_CheckSignals() != 0) throw py::error_already_set();
  }
  return true;
}

// Prints to stderr instead of throwing, because the process is ending and no Python caller will
// get control back.
void CPySimulation::Exited(const CRunStatus& status) {
  std::fprintf(stderr, "trivane-sim: %s; the simulation did not finish\n", status.Message.c_str());
  std::fflush(stderr);
}

py::array_t<double> CPySimulation::Poses() const {
  return PerRobot(Runner.Simulation(), 6, [](const CRobot& r, std::size_t k) {
    const BodyRecord& b = r.Body;
    const double v[6] = {b.x, b.y, b.z, b.rotX, b.rotY, b.rotZ};
    return v[k];
  });
}

py::array_t<double> CPySimulation::WorldPoses() const {
  return PerRobot(Runner.Simulation(), 3, [](const CRobot& r, std::size_t k) {
    // The sum is not brought back into one turn: a start heading of 350 and a turn of 20 read 370.
    return k == 0 ? r.Center.X : k == 1 ? r.Center.Z : r.Start.Heading + r.Body.rotY;
  });
}

py::array_t<double> CPySimulation::Distances() const {
  return PerRobot(Runner.Simulation(), kSensorCount,
                  [](const CRobot& r, std::size_t k) { return r.Sensors[k].distance; });
}

py::array_t<double> CPySimulation::Lights() const {
  return PerRobot(Runner.Simulation(), kSensorCount,
                  [](const CRobot& r, std::size_t k) { return r.Sensors[k].light; });
}

py::dict CPySimulation::Counters() const {
  const std::size_t n = Runner.Simulation().RobotCount();
  py::array_t<double> distance(n);
  // The counts are cast to signed 64-bit integers to suit these arrays. The arrays are new at each
  // call, so a caller can keep them and compare with a later call.
  py::array_t<std::int64_t> bumps(n), returns(n), trials(n), refused(n), events(n);
  for (std::size_t i = 0; i < n; ++i) {
    const CRobot& r = Runner.Simulation().Robot(i);
    distance.mutable_at(i) = r.Travelled;
    bumps.mutable_at(i) = static_cast<std::int64_t>(r.Bumps);
    returns.mutable_at(i) = static_cast<std::int64_t>(r.Returns);
    trials.mutable_at(i) = static_cast<std::int64_t>(r.Trials);
    refused.mutable_at(i) = static_cast<std::int64_t>(r.NonFinite);
    // The bits add up when several things happen in one tick: 3 is a bump and a return.
    events.mutable_at(i) = r.Events;
  }
  py::dict d;
  d["distance"] = distance;
  d["bumps"] = bumps;
  d["returns"] = returns;
  d["trials"] = trials;
  d["refused"] = refused;
  d["events"] = events;
  return d;
}

py::list CPySimulation::Identities() const {
  py::list l;
  for (std::size_t i = 0; i < Slots.size(); ++i) {
    TrivaneInterface* p = Runner.Simulation().Robot(i).Plugin;
    // A Python robot's slot has no path, so until it is attached its entry is an empty string.
    l.append(p ? IdentityLine(p) : Slots[i].PluginPath);
  }
  return l;
}

void BindSimulation(py::module_& m) {
  py::class_<CPySimulation>(m, "Simulation", R"(Robots in a world, stepped tick by tick.

A tick, robot by robot in the order they were added: the sensors are
refreshed for the robot's pose, its controller runs, and the pose change is
applied (a move stops at the first contact, a bump).

Robots are driven by a plug-in (DLL_Umbra, the genetic or the survival
plug-in, or any library built against the plug-in contract) or by a Python
controller:

* a callable ``f(distances) -> (left, right)``, or
* an object with ``step(distances, dt) -> (left, right)``,

where ``distances`` is a float64 array of the eight sensor distances
(1000000.0 when nothing is in range), ``dt`` the tick in seconds and the
result the two wheel speeds in the robot's speed units (maximum 60, as
DLL_Umbra's speed profile). With ``ambient=True`` the controller also gets
the eight ambient readings (int32, light x 1024) as a further argument. The
arrays are the controller's own: what it keeps of them is never changed
afterwards. The body moves by the same motion step as DLL_Umbra, so integer speeds give
exactly its poses. An exception in a controller ends ``step`` after the
current tick (the robot that raised stands still in it) and reaches the
caller with its traceback.

Plug-in objects are created at the first ``step``, in the current directory
(or the simulation's ``folder``), where the learning plug-ins write their logs. While only plug-in robots run,
``step`` releases the GIL.

Example::

    w = trivane.World.default()
    sim = trivane.Simulation(w, tick_ms=10)
    sim.add_robot("umbra")
    sim.add_robot(lambda d: (5, 5))
    sim.step(1000)
    sim.poses()          # (robots, 6)
)")
      .def(py::init([](const CPyWorld& world, int tickMs, const py::object& folder,
                       const py::kwargs& experiment) {
             const std::string dir =
                 folder.is_none()
                     ? std::string()
                     : std::string(py::str(py::module_::import("os").attr("fspath")(folder)));
             return std::make_unique<CPySimulation>(world, tickMs, dir, experiment);
           }),
           py::arg("world"), py::arg("tick_ms") = 10, py::kw_only(), py::arg("folder") = py::none(),
           R"(A simulation of `world` without robots; each tick lasts `tick_ms` milliseconds.

folder: where the plug-in objects work and the learning ones write their
logs, robot i in folder/robot-i/ when there are several robots (as in a
run folder); the process's current directory is that folder during a step.
None: the current directory, for every robot.

Keyword arguments configure the plug-in objects at their creation as the
run command's options of the same names do: seed=N (robot i's object
starts from N + i), clock="simulated" or "simulated:EPOCH" or "wall",
param={"MutationsRate": 0.05, ...}, load_one=, load_all=, save_best= (the
genetic plug-in's individual files). A wrong value raises ValueError with
the command line's message.)")
      .def(
          "add_robot",
          [](CPySimulation& s, const py::object& controller, const py::object& start,
             const py::object& heading, bool ambient, const py::object& params) {
            s.AddRobot(controller, start, heading, ambient, params);
            // The new robot is the last one, so this index is also its row in poses(), sensors()
            // and the other arrays.
            return s.Sim().RobotCount() - 1;
          },
          py::arg("controller") = py::none(), py::kw_only(), py::arg("start") = py::none(),
          py::arg("heading") = py::none(), py::arg("ambient") = false,
          py::arg("params") = py::none(),
          R"(Adds a robot and returns its index.

controller: a plug-in by short name (umbra, genetic, survival) or path, a
  Python controller (see the class help), or None for the start's own
  plug-in, else umbra.
start: (x, z) in the world; None for the world's next unused robot start,
  or once they are all taken the free place nearest the arena's centre on a
  grid three body radii apart.
heading: degrees; None for the start's heading (0 for a given start).
ambient: pass the ambient readings to a Python controller too.
params: a Python controller's own parameters, a dict passed to each call as
  keyword arguments (add_robot(avoid, params={"gain": 2}) calls
  avoid(distances, gain=2)); a name the controller does not take raises
  ValueError at once. A plug-in's parameters are Simulation(param={...}).

An unknown plug-in or a start that is not free raises ValueError with the
command line's message.)")
      .def("add_robots", &CPySimulation::AddWorldRobots, py::arg("plugin") = "",
           "Adds one robot per unused world start, as `trivane-sim run PLUGIN` does: each\n"
           "start's own plug-in, else `plugin`, else umbra.")
      .def("step", &CPySimulation::Step, py::arg("ticks") = 1,
           "Runs `ticks` ticks. Raises what a Python controller raised, and\n"
           "KeyboardInterrupt on Ctrl-C (after a whole tick).")
      .def("run", &CPySimulation::Run, py::arg("ticks") = py::none(), py::kw_only(),
           py::arg("out") = py::none(), py::arg("seed") = py::none(),
           R"(Runs the world and the robots from their starts in a run folder, as
`trivane-sim run` does, and returns the folder (read it with read_run).

The run writes what the command line writes (trace, pictures, the
plug-ins' logs, run.json, summary.json): it is the command line's run code,
with fresh plug-in objects in the folder; this simulation does not move.
Further keyword arguments are the run command's options: generations=20,
seconds=60, trace_every=10, clock="simulated", param={"Runs": 3} ...
The simulation's own seed, clock and parameters apply unless the run
gives others. A wrong option raises ValueError with the command line's
message; Ctrl-C ends the run with its files complete and raises
KeyboardInterrupt; a controller's exception ends it after that tick.)")
      .def("poses", &CPySimulation::Poses,
           "float64 array (robots, 6): each body record's x, y, z, rot_x, rot_y, rot_z\n"
           "(the trace's pose columns, relative to the robot's start).")
      .def("world_poses", &CPySimulation::WorldPoses,
           "float64 array (robots, 3): world x, world z and heading in degrees.")
      .def("sensors", &CPySimulation::Distances,
           "float64 array (robots, 8): the sensor distances of the last tick, as the\n"
           "controllers saw them (1000000.0 when nothing is in range).")
      .def("lights", &CPySimulation::Lights,
           "float64 array (robots, 8): each sensor's light level, 0 to 1.")
      .def(
          "counters", &CPySimulation::Counters,
          "Per robot, as arrays: distance travelled, bumps, returns to the start, trials (returns\n"
          "after the robot left its start: a body radius away or turned 90 degrees), refused\n"
          "pose changes, and the last tick's event bits (1 bump, 2 return, 4 refused).")
      .def("identities", &CPySimulation::Identities,
           "Each robot's identity line (\"NAME VERSION by AUTHOR: DESCRIPTION\"); a plug-in\n"
           "robot's library path until its object is created.")
      .def_property_readonly(
          "ticks", [](const CPySimulation& s) { return s.Sim().Ticks(); }, "Ticks run so far.")
      .def_property_readonly(
          "time", [](const CPySimulation& s) { return s.Sim().SimulatedSeconds(); },
          "Simulated seconds so far.")
      .def_property_readonly(
          "tick_ms", [](const CPySimulation& s) { return s.Sim().TickMs(); },
          "Length of a tick in milliseconds.")
      .def_property_readonly(
          "world", [](const CPySimulation& s) { return s.World(); }, "The world (a copy).")
      .def("_repr_png_", &ArenaPng,
           "The arena with each robot where it is now, as PNG bytes (what a notebook shows).")
      .def("__len__", [](const CPySimulation& s) { return s.Sim().RobotCount(); })
      .def("__repr__", [](const CPySimulation& s) {
        return "<trivane.Simulation: " + std::to_string(s.Sim().RobotCount()) + " robots, " +
               std::to_string(s.Sim().Ticks()) + " ticks of " + std::to_string(s.Sim().TickMs()) +
               " ms>";
      });
}
