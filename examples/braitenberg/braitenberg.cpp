// A Braitenberg vehicle for trivane-sim: each wheel's speed is a weighted sum
// of what the eight sensors report, nothing more. Obstacles near one side
// speed up the wheel on that side, so the robot turns away from them; light
// on one side speeds up the wheel on the other side, so it turns towards the
// light. The two wheels then move the body as a differential drive does.
#include <TrivaneDefaults.h>

#include <cmath>
#include <new>

namespace {

// Sensors in the robot's numbering: 0 left (90 degrees), 1 left 45,
// 2 front-left 10, 3 front-right 10, 4 right 45, 5 right (90), 6 rear-right,
// 7 rear-left.
constexpr int kSensors = 8;

// Wheel speeds in world units per second: a bias, plus the weights times
// each sensor's nearness (0 nothing within range .. 1 touching) and light
// (0 dark .. 1 full). The two front sensors are wired unevenly, so that an
// obstacle straight ahead, seen alike by both, slows the robot and turns it
// to the right instead of stopping it dead in front of the obstacle.
constexpr double kBias = 0.3;
//                                       sensor 0     1     2     3     4     5    6    7
constexpr double kNearToLeft[kSensors] = {0.2, 0.4, 0.2, -0.5, -0.4, -0.2, 0.0, 0.0};
constexpr double kNearToRight[kSensors] = {-0.2, -0.4, -0.6, 0.1, 0.4, 0.2, 0.0, 0.0};
constexpr double kLightToLeft[kSensors] = {0.0, 0.0, 0.0, 0.15, 0.15, 0.15, 0.0, 0.0};
constexpr double kLightToRight[kSensors] = {0.15, 0.15, 0.15, 0.0, 0.0, 0.0, 0.0, 0.0};

constexpr double kRange = 1.0;        // the host's default sensor range
constexpr double kWheelBase = 0.455;  // distance between the wheels, world units
constexpr double kDegreesToRadians = 0.017453292519943295;
constexpr double kRadiansToDegrees = 57.29577951308232;

// 1 when touching, falling to 0 at the edge of the range; the host's
// 1000000.0 for "nothing in range" gives 0.
double Nearness(double distance) { return distance < kRange ? 1.0 - distance / kRange : 0.0; }

class CBraitenberg final : public CTrivaneDefaults {
 public:
  const char* GetName() override { return "braitenberg"; }
  const char* GetVersion() override { return "1.0"; }
  const char* GetAuthor() override { return "trivane examples"; }
  const char* GetDescription() override { return "turns away from obstacles, towards light"; }
  void SetSensors(SensorRecord* sensors, int) override { Sensors = sensors; }
  void SetBody(BodyRecord* body) override { Body = body; }

  void Step(int ms) override {
    if (!Sensors || !Body) return;
    double left = kBias, right = kBias;
    for (int i = 0; i < kSensors; ++i) {
      const double near = Nearness(Sensors[i].distance);
      left += kNearToLeft[i] * near + kLightToLeft[i] * Sensors[i].light;
      right += kNearToRight[i] * near + kLightToRight[i] * Sensors[i].light;
    }
    Drive(left, right, ms * 0.001);
  }

  double GetMoveX() override { return Delta[0]; }
  double GetMoveY() override { return Delta[1]; }
  double GetMoveZ() override { return Delta[2]; }
  double GetTurnX() override { return Delta[3]; }
  double GetTurnY() override { return Delta[4]; }
  double GetTurnZ() override { return Delta[5]; }
  void Release() override { delete this; }

 private:
  ~CBraitenberg() = default;

  // Differential drive: the middle between the wheels moves at their mean
  // speed along an arc; the turn is positive (to the left) when the right
  // wheel is faster. The move is worked out in the robot's own frame
  // (+x left, +z forward) and turned by the heading into the frame of the
  // body record, the frame the host adds the outputs in.
  void Drive(double left, double right, double seconds) {
    const double speed = 0.5 * (left + right);
    const double angle = (right - left) / kWheelBase * seconds;  // radians
    double sideways = 0.0, forward = speed * seconds;
    if (angle != 0.0) {
      const double radius = speed * seconds / angle;
      sideways = radius * (1.0 - std::cos(angle));
      forward = radius * std::sin(angle);
    }
    const double heading = Body->rotY * kDegreesToRadians;
    const double c = std::cos(heading), s = std::sin(heading);
    Delta[0] = c * sideways + s * forward;
    Delta[1] = 0.0;
    Delta[2] = -s * sideways + c * forward;
    Delta[3] = 0.0;
    Delta[4] = angle * kRadiansToDegrees;
    Delta[5] = 0.0;
  }

  SensorRecord* Sensors = nullptr;
  BodyRecord* Body = nullptr;
  double Delta[6] = {};
};

}  // namespace

TRIVANE_EXPORT TrivaneInterface* GetTrivaneInterface() { return new (std::nothrow) CBraitenberg; }
