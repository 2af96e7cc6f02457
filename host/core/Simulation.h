// The simulation loop: robots in a world of fixed obstacles, one plug-in
// object each. A tick, robot by robot in creation order: the sensor records
// are refreshed for the current pose, the plug-in's Step runs, and its six
// outputs are added to the body record. Moves are swept: a body stops at
// its first contact (a bump) and never passes through an obstacle or
// another robot. A tick after which all six pose values are exactly 0 is a
// return to the start and is applied as it is; a pose change that is not a
// finite number is refused, so the pose is never lost. The plug-in reads
// the pose from a copy it is lent, refreshed before each Step. Its parts:
// the world's geometry (WorldGeometry.h), the sensor model (RobotSensors.h)
// and the calls into the plug-ins (RobotPlugin.h). A world with the
// synchronous update ticks in phases instead: every robot senses, then
// every robot steps, then every robot moves in creation order, each move
// swept against the robots moved before it; its sensing may run on several
// threads with the same result.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "ObstacleIndex.h"
#include "PluginObject.h"
#include "Robot.h"
#include "RobotSensors.h"
#include "SensorLayout.h"
#include "SensorReality.h"
#include "TrivaneInterface.h"
#include "WorkerPool.h"
#include "World.h"
#include "WorldGeometry.h"

// A robot's plug-in failed in Step (it threw, or crashed under a CCrashNet).
// The robot no longer has a plug-in; the tick it failed in is not counted.
class CRobotFault : public std::runtime_error {
 public:
  CRobotFault(std::size_t robot, const std::string& what, int signal)
      : std::runtime_error(what), Robot(robot), Signal(signal) {}
  std::size_t Robot;
  int Signal;  // 0 for an exception
};

class CSimulation {
 public:
  CSimulation(const CWorld& world, int tickMs);
  CSimulation(const CSimulation&) = delete;
  CSimulation& operator=(const CSimulation&) = delete;
  // Releases the objects it owns (ReleasePlugins), then frees the records.
  ~CSimulation();

  // Adds a robot at `start` driven by `plugin`, which the simulation owns
  // from now on, and lends it its records (SetSensors with 8 records,
  // SetBody with LentBody). The sensors are filled at once.
  CRobot& AddRobot(const CRobotStart& start, CPluginObject plugin);
  // The same with an object the caller keeps and releases, after the
  // simulation is gone; null makes a robot without a plug-in, which must
  // not be ticked (tests and benchmarks of the parts of a tick).
  CRobot& AddRobot(const CRobotStart& start, TrivaneInterface* plugin);
  // Gives a robot added without a plug-in its object (owned, or lent as
  // with AddRobot) and lends the object the robot's records.
  void Attach(CRobot& robot, CPluginObject plugin);
  void Attach(CRobot& robot, TrivaneInterface* plugin);

  // Releases every owned object now, in creation order, while the records
  // they were lent still exist; their robots keep their poses and counters
  // but have no plug-in and must not be ticked again. Lent objects are left
  // alone. Done by the destructor when not before.
  void ReleasePlugins();
  // Frees the obstacles' and the robots' spatial indexes, most of the
  // memory a world of many obstacles takes, once the run's last tick is
  // done (its pictures and records then need none of it). The simulation
  // must not be ticked again.
  void ReleaseIndexes() { Geometry.ReleaseIndexes(); }

  // One tick of every robot, in creation order. Throws CRobotFault when a
  // plug-in fails in its Step.
  void Tick();
  // The threads a synchronous world's tick senses and sweeps on (at least
  // 1; 1 until told). The plug-ins' Step calls stay on the calling thread,
  // in creation order, as the crash net and the robots' folders need. A
  // sequential world ignores it.
  void SetThreads(std::size_t threads);
  std::size_t Threads() const { return Pool ? Pool->Parts() : 1; }
  // The threads `run` gives a world of `robots` robots by default.
  static std::size_t DefaultThreads(std::size_t robots);
  // Gives robot `robot` the folder its plug-in works in: an open descriptor
  // the simulation closes. Its Step and Release run in that folder.
  void SetRobotFolder(std::size_t robot, int folder);
  // The robot whose plug-in is being called in Tick or StepRobot, or -1.
  std::ptrdiff_t RobotInCall() const { return InCall; }
  // Robot i's Step of `ms` milliseconds and its six outputs, through the
  // crash net, for a front end that ticks the robot itself (a robot on a
  // serial line); throws CRobotFault as Tick does.
  void StepRobot(std::size_t i, int ms, std::array<double, 6>& out);

  // The parts of a tick, for tests and benchmarks.
  void RefreshSensors(CRobot& robot) {
    Model.Refresh(robot, Geometry);
    if (RealityModel) [[unlikely]]
      Sense(robot);
  }
  // Seeds the sensor and motor noise (seed 1 until told). Call before the
  // robots are added for a run that repeats from its seed.
  void SeedNoise(std::uint64_t seed) {
    if (RealityModel) RealityModel->Seed(seed);
  }
  // The model, reflectances and noise, or null when the world sets none
  // (the plug-ins are then given the exact distances).
  const CSensorReality* Reality() const { return RealityModel.get(); }
  void ApplyMove(CRobot& robot, const std::array<double, 6>& delta);
  // Fraction of world displacement d the robot can travel before a contact
  // (kNoHit when none within the whole move).
  double SweepFraction(const CRobot& robot, CVec2 d);
  // Whether an obstacle or another robot lies between the robot's centre and p.
  bool Occluded(const CRobot& robot, const CVec2& p);

  const CWorld& World() const { return WorldData; }
  int TickMs() const { return Ms; }
  std::uint64_t Ticks() const { return TickCount; }
  double SimulatedSeconds() const { return static_cast<double>(TickCount) * Ms * 0.001; }
  std::size_t RobotCount() const { return Robots.size(); }
  CRobot& Robot(std::size_t i) { return *Robots[i]; }
  const CRobot& Robot(std::size_t i) const { return *Robots[i]; }
  const CSensorLayout& Layout() const { return Model.Layout(); }
  const CObstacleIndex& Index() const { return Geometry.Obstacles(); }

 private:
  // The synchronous update's tick.
  void TickSynchronous();
  // The move of ApplyMove with the sweep's fraction from sweep(d, length).
  template <class FSweep>
  inline void MoveWith(CRobot& robot, const std::array<double, 6>& delta, FSweep&& sweep);
  // The fraction of its move the robot can travel against `geometry` as it
  // stands, for a move MoveWith would sweep (kNoHit for any other).
  double SweepAgainst(const CRobot& robot, const std::array<double, 6>& delta, CRobotSensors& model,
                      CWorldGeometry& geometry);
  // Runs job(model, geometry, begin, end) over the robots on every thread,
  // each part of them with its own copy of the sensors' and the geometry's
  // working state (part 0 the simulation's own), brought to the robots'
  // current centres first.
  template <class FJob>
  void ForParts(FJob&& job);
  // Robot i's Step of `ms` milliseconds and its six outputs, through the crash net.
  inline void CallStep(std::size_t i, CRobot& robot, int ms, std::array<double, 6>& out);
  // The sensors' model, reflectances and noise on the robot's records.
  void Sense(CRobot& robot);
  // The robot's centre and heading from its pose; UpdateFrame tells the
  // geometry too.
  void SetFrame(CRobot& robot);
  void UpdateFrame(CRobot& robot);

  CWorld WorldData;
  int Ms;
  CRobotSensors Model;
  CWorldGeometry Geometry;
  std::unique_ptr<CSensorReality> RealityModel;
  bool Sources = false;  // the sensors tell what each distance came from
  std::vector<std::unique_ptr<CRobot>> Robots;
  std::uint64_t TickCount = 0;
  std::ptrdiff_t InCall = -1;
  // The synchronous update's threads, their parts' copies (parts 1 on), and
  // each robot's outputs and sweep in the tick.
  std::unique_ptr<CWorkerPool> Pool;
  struct CPart {
    std::unique_ptr<CRobotSensors> Model;
    std::unique_ptr<CWorldGeometry> Geometry;
  };
  std::vector<CPart> Parts;
  std::vector<std::array<double, 6>> Outputs;
};
