// What a robot's eight sensors read (a distance and a light each, and what
// each distance came from), from its centre and heading and the world's
// geometry. The distance and light models are SensorLayout.h's.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "Robot.h"
#include "SensorCone.h"
#include "SensorReality.h"
#include "SensorLayout.h"
#include "WorldGeometry.h"

// The sensor layout turned to one robot's heading: the rim points, the
// sensors' and the rays' directions, the cones' edge sides.
struct CTurnedLayout {
  bool Valid = false;
  bool RaysValid = false;  // the rays and sides too
  CRotation Heading;       // the rotation they were turned by
  std::array<CVec2, kSensorCount> Rim;
  std::array<CVec2, kSensorCount> Direction;
  std::vector<CVec2> Rays;
  std::array<CConeSides, kSensorCount> Sides;
};

// Everything the model keeps for one robot from one refresh to the next.
struct CSensorState {
  CSightCache Sight;  // what last stood between it and a light
  CNearCells Cells;   // what lies in the cells around it
  CTurnedLayout Turned;
  // With KeepSources: the primitive each sensor's distance came from
  // (kSourceNone, kSourceRobot or an index into the obstacles' list).
  std::array<std::uint32_t, kSensorCount> Sources{};
};

namespace sensor_detail {

// What one sensor may see of the obstacles: a segment with w = a - rim
// point and N = Cross(w, b - a), a circle with W = rim point - centre,
// N = |W|^2 - radius^2 and whether the rim point lies inside it.
struct CSeeing {
  std::uint32_t Id;
  CVec2 W;
  double N;
  bool Inside;
  void Set(std::uint32_t id, CVec2 w, double n, bool inside) {
    Id = id, W = w, N = n, Inside = inside;
  }
};

// A robot on a sensor's list: its centre and |rim point - centre|^2.
struct CSensorRobot {
  CVec2 Center;
  double Apart;
};

}  // namespace sensor_detail

class CRobotSensors {
 public:
  // The sensors of the world's robot model, and the world's lights.
  explicit CRobotSensors(const CWorld& world);

  const CSensorLayout& Layout() const { return Sensors; }
  // Makes the state of the next robot (index RobotCount()).
  void AddRobot() { States.emplace_back(); }
  std::size_t RobotCount() const { return States.size(); }
  CSensorState& State(std::uint32_t robot) { return States[robot]; }

  // Whether each refresh also tells which primitive each distance came
  // from (State(robot).Sources): for reflectances.
  void KeepSourcesToo(bool on) { KeepSources = on; }

  // Fills the robot's sensor records (distance and light) and Seen for its
  // Center and Heading, from what `geometry` gathers near it (left there,
  // for its sweep).
  void Refresh(CRobot& robot, CWorldGeometry& geometry);

 private:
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
  // Sets SidesKept and LayoutSides.
  void KeepLayoutSides();

  // One refresh's view of a robot: its turned layout, and where its
  // sensors' lists of robots start (sensor i's at SensorRobots[i * Stride]).
  struct CView {
    const CRobot& Robot;
    CTurnedLayout& Turned;
    CVec2 Center;  // the robot's
    double Range, Radius;
    double LineReach;  // a segment's line farther from a rim point is not seen
    std::size_t Stride;
  };

  // Refresh for fans of kRays rays (0: as many as the layout has).
  template <int kRays, bool kSources>
  void RefreshWith(CRobot& robot, CWorldGeometry& geometry);
  // The layout turned to the robot's heading (rim points and directions;
  // TurnRays adds the rays and the cones' sides).
  CTurnedLayout& Turned(const CRobot& robot, CTurnedLayout& turned) const;
  void TurnRays(CTurnedLayout& turned) const;
  // The parts of a refresh: each sensor's list of the robots near it may
  // show; what a sensor at `origin` may see of the obstacles near; one
  // sensor's reading; the lights' shares.
  inline std::uint32_t ListRobots(const CView& view, std::span<const CVec2> near,
                                  std::array<std::uint32_t, kSensorCount>& robotsOf);
  inline std::size_t ListSeeing(const CView& view, const CVec2& origin,
                                const CWorldGeometry& geometry);
  template <int kRays, bool kSources>
  inline void ReadSensor(CRobot& robot, const CView& view, int sensor, std::uint32_t robots,
                         const CWorldGeometry& geometry);
  inline void AddLights(CRobot& robot, const CTurnedLayout& turned, CWorldGeometry& geometry);

  CSensorLayout Sensors;
  CFanSides Fans;
  std::vector<CLight> Lights;
  // The cones' sides as the body frame gives them, when they are the turned
  // ones' whatever the heading.
  bool SidesKept = false;
  std::array<CConeSides, kSensorCount> LayoutSides{};
  std::vector<CSensorState> States;  // by robot
  // Scratch lists reused by every refresh.
  std::vector<sensor_detail::CSeeing> Seeing;
  std::vector<sensor_detail::CSensorRobot> SensorRobots;
  std::vector<double> RayBest;  // one sensor's nearest hit of each ray, and what it was
  std::vector<EObstacleKind> RayKind;
  std::vector<std::uint32_t> RaySource;
  bool KeepSources = false;
};
