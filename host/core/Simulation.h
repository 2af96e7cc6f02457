// The simulation loop: robots in a world of fixed obstacles, one plug-in
// object each. A tick, robot by robot in creation order: the sensor records
// are refreshed for the current pose, the plug-in's Step runs, and its six
// outputs are added to the body record. Moves are swept: a body stops at
// its first contact (a bump) and never passes through an obstacle or
// another robot. A tick after which all six pose values are exactly 0 is a
// return to the start and is applied as it is; a pose change that is not a
// finite number is refused, so the pose is never lost. The plug-in reads
// the pose from a copy it is lent, refreshed before each Step.
#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "ObstacleIndex.h"
#include "PluginObject.h"
#include "RobotIndex.h"
#include "SensorCone.h"
#include "SensorLayout.h"
#include "TrivaneInterface.h"
#include "World.h"

enum ERobotEvent : std::uint32_t {
  kEventBump = 1,       // the move stopped at a contact
  kEventReturn = 2,     // the pose went back to all zeros
  kEventNonFinite = 4,  // the pose change was refused: not a finite number
};

// One robot: the records lent to its plug-in (at fixed addresses for its
// whole life), where it is in the world, and its counters.
struct CRobot {
  std::array<SensorRecord, kSensorCount> Sensors{};
  BodyRecord Body{};  // the pose, the host's own
  // The pose as lent to the plug-in: a copy of Body, refreshed before each
  // Step and after each move, so that what a plug-in writes into it never
  // moves the robot.
  BodyRecord LentBody{};
  TrivaneInterface* Plugin = nullptr;  // the object driving it, owned or lent
  CRobotStart Start;
  CRotation StartRotation;  // start frame to world
  CVec2 Center;             // world position of the body's centre
  CRotation Heading;        // world heading
  double HeadingDegrees = std::numeric_limits<double>::quiet_NaN();  // what Heading is of
  std::uint32_t Index = 0;                         // its place in the simulation's list
  std::array<EObstacleKind, kSensorCount> Seen{};  // what each sensor's distance came from
  std::array<double, 6> Delta{};                   // the last pose change read from the plug-in
  std::uint32_t Events = 0;                        // ERobotEvent bits of the last tick
  double Travelled = 0.0;
  std::uint64_t Bumps = 0;
  std::uint64_t Returns = 0;
  std::uint64_t NonFinite = 0;
  // With several robots, the folder (an open descriptor) its plug-in works
  // in: entered before each of its calls. -1: the current directory.
  int Folder = -1;
  // Declared after the records, so that even a robot destroyed on its own
  // releases its object before them.
  CPluginObject Owned;
};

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
  void ReleaseIndexes() {
    Obstacles = CObstacleIndex();
    Crowd = CRobotIndex();
  }

  // One tick of every robot, in creation order. Throws CRobotFault when a
  // plug-in fails in its Step.
  void Tick();
  // Gives robot `robot` the folder its plug-in works in: an open descriptor
  // the simulation closes. Its Step and Release run in that folder.
  void SetRobotFolder(std::size_t robot, int folder);
  // The robot whose plug-in is being called in Tick, or -1.
  std::ptrdiff_t RobotInCall() const { return InCall; }

  // The parts of a tick, for tests and benchmarks.
  void RefreshSensors(CRobot& robot);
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
  const CSensorLayout& Layout() const { return Sensors; }
  const CObstacleIndex& Index() const { return Obstacles; }

 private:
  // SweepFraction given MoveLength(d). The vectors given by reference: a
  // point passed in two registers and read back as one costs a stalled load.
  double SweepFraction(const CRobot& robot, const CVec2& d, double length);
  // RefreshSensors for fans of kRays rays (0: as many as the layout has).
  template <int kRays>
  void RefreshSensorsWith(CRobot& robot);
  void SetFrame(CRobot& robot);
  void UpdateFrame(CRobot& robot);
  static void EnterFolder(const CRobot& robot);
  // Calls visit(index, centre) for every other robot whose centre may lie
  // within `reach` of the robot's centre (a superset).
  template <class F>
  void ForOthersNear(const CRobot& robot, double reach, F&& visit);

  // Each sensor's fan in the body frame, to tell which sensors a robot
  // nearby may show: one whose centre lies more than a radius (and a
  // millionth) beyond a side of the fan's wedge, or behind its apex at the
  // body's centre, is met by none of the sensor's rays and lies outside its
  // cone. Use is false when the layout is not such a wedge.
  struct CFanSides {
    bool Use = false;
    double Reach = 0.0;  // a robot's radius, a millionth more
    // The three lines of each sensor i as outward normals (x, z): entry i
    // its first side, kSensorCount + i its last side, 2 kSensorCount + i
    // the line behind the centre; a point is beyond one by Reach when
    // x X[k] + z Z[k] <= -Reach.
    std::array<double, 3 * kSensorCount> X{}, Z{};
    // The sensors (bit i for sensor i) whose fan a robot centred at `local`
    // (in the body frame, from the centre) may reach.
    std::uint32_t Mask(CVec2 local) const;
  };
  static CFanSides MakeFanSides(const CSensorLayout& layout);

  CWorld WorldData;
  int Ms;
  CSensorLayout Sensors;
  CFanSides Fans;
  CObstacleIndex Obstacles;
  std::vector<std::unique_ptr<CRobot>> Robots;
  CRobotIndex Crowd;           // the robots' centres, used once there are many
  std::vector<CVec2> Centers;  // each robot's centre, by its index
  // By robot: the robot that last stood in the way of one of its lights
  // (tried first next time), or none.
  std::vector<std::uint32_t> Shade;
  // By robot: the obstacle that last stood in the way of one of its lights,
  // or none.
  std::vector<std::uint32_t> ShadeItem;
  // What the obstacles' cells around each robot listed when last gathered.
  struct CGathered {
    bool Valid = false;
    std::array<int, 4> Cells{};
    std::vector<std::uint32_t> Items;
    // Centres known to give the same cells: a box whose corners were tried.
    CVec2 Low, High;
    // For each item, when it lay out of reach: a move from `From` shorter
    // than `Budget` (in |dx| + |dz|) leaves it out of reach; else -1.
    std::vector<CVec2> From;
    std::vector<double> Budget;
  };
  // Whether the cells around centre c are those gathered, working them out
  // only when c leaves the box of centres known to give them.
  bool SameCells(CGathered& g, const CVec2& c, double reach) const;
  std::vector<CGathered> Gathered;
  // Each robot's sensor layout turned to its heading: the rim points, the
  // sensors' and the rays' directions, the cones' edge sides.
  struct CTurned {
    bool Valid = false;
    bool RaysValid = false;  // the rays and sides too
    CRotation Heading;       // the rotation they were turned by
    std::array<CVec2, kSensorCount> Rim;
    std::array<CVec2, kSensorCount> Direction;
    std::vector<CVec2> Rays;
    std::array<CConeSides, kSensorCount> Sides;
  };
  std::vector<CTurned> TurnedOf;
  CTurned& Turned(const CRobot& robot);
  void TurnRays(CTurned& turned);
  // The cones' sides as the body frame gives them, when they are the turned
  // ones' whatever the heading.
  bool SidesKept = false;
  std::array<CConeSides, kSensorCount> LayoutSides{};
  // Each primitive's b - a and its length (a segment's edge), and a bound on
  // the size of every primitive's coordinates.
  std::vector<CVec2> SegmentEdge;
  std::vector<double> SegmentLength;
  double Magnitude = 0.0;
  // The primitives' indices, segments and circles apart (for the line to a
  // light in a small world).
  struct CSegmentEdge {
    CVec2 A;
    CVec2 E;  // b - a
    std::uint32_t Id;
  };
  std::vector<CSegmentEdge> FewSegments;
  struct CLines {
    std::vector<double> AX, AZ, EX, EZ;
  } FewLines;  // their a and e side by side, padded to an even count
  std::vector<std::uint32_t> FewCircles;
  std::uint64_t TickCount = 0;
  std::ptrdiff_t InCall = -1;
  // Scratch lists reused by every query. After RefreshSensors they hold what
  // lies within sensing reach of that robot, until any robot moves: its own
  // sweep, which starts there, uses them for a short move.
  std::vector<std::uint32_t> Near;
  // The other robots' centres and their indices: the first NearCount (the
  // lists have room for every robot).
  std::vector<CVec2> NearRobots;
  std::vector<std::uint32_t> NearIds;
  std::size_t NearCount = 0;
  // What one sensor may see of them: a segment with w = a - rim point and
  // N = Cross(w, b - a), a circle with W = rim point - centre, N = |W|^2 -
  // radius^2 and whether the rim point lies inside it.
  struct CSeeing {
    std::uint32_t Id;
    CVec2 W;
    double N;
    bool Inside;
    // Field by field: a whole entry built aside and copied in costs a
    // stalled load.
    void Set(std::uint32_t id, CVec2 w, double n, bool inside) {
      Id = id, W = w, N = n, Inside = inside;
    }
  };
  std::vector<CSeeing> Seeing;
  // A robot on a sensor's list: its centre and |rim point - centre|^2.
  struct CSensorRobot {
    CVec2 Center;
    double Apart;
  };
  std::vector<CSensorRobot> SensorRobots;
  std::vector<double> RayBest;  // one sensor's nearest hit of each ray, and what it was
  std::vector<EObstacleKind> RayKind;
  const CRobot* NearOf = nullptr;
};
