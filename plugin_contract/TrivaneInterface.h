// The contract between the simulation host and a robot plug-in: the one export,
// the 19-operation object and the two records the host lends to the plug-in.
#pragma once

#include <cstddef>

#define TRIVANE_EXPORT extern "C" __attribute__((visibility("default")))

// One simulated sensor as the host lays it out: 16 doubles, `distance` at
// double 0 (1000000.0 means nothing in range) and `light` at double 12.
struct SensorRecord {
  double distance;
  double HostReserved1[11];
  double light;
  double HostReserved2[3];
};

// The robot's pose: position x, y (vertical), z in world units, then the
// rotations about x, y (heading) and z in degrees. The origin is the start point.
struct BodyRecord {
  double x;
  double y;
  double z;
  double rotX;
  double rotY;
  double rotZ;
};

// Distance that stands for "no obstacle in range".
inline constexpr double kNoObstacle = 1000000.0;

// The plug-in object. The host never deletes it: Release is its last call.
// No virtual destructor, so the table of operations holds exactly these 19.
class TrivaneInterface {
 public:
  virtual const char* GetName() = 0;
  virtual const char* GetVersion() = 0;
  virtual const char* GetAuthor() = 0;
  virtual const char* GetDescription() = 0;
  virtual void SetParameter(int value) = 0;
  virtual void SetSensors(SensorRecord* sensors, int count) = 0;
  virtual void SetBody(BodyRecord* body) = 0;
  virtual void Reserved1() = 0;
  virtual int GetStatus() = 0;
  virtual void Step(int ms) = 0;
  virtual double GetMoveX() = 0;
  virtual double GetMoveY() = 0;
  virtual double GetMoveZ() = 0;
  virtual double GetTurnX() = 0;
  virtual double GetTurnY() = 0;
  virtual double GetTurnZ() = 0;
  virtual void ShowPanel() = 0;
  virtual void Reserved2() = 0;
  virtual void Release() = 0;

 protected:
  ~TrivaneInterface() = default;
};

// Signature of the one export every plug-in library has.
using GetTrivaneInterfaceFn = TrivaneInterface* (*)();
inline constexpr const char* kTrivaneExportName = "GetTrivaneInterface";

static_assert(sizeof(SensorRecord) == 128);
static_assert(offsetof(SensorRecord, distance) == 0);
static_assert(offsetof(SensorRecord, light) == 96);
static_assert(sizeof(BodyRecord) == 48);
static_assert(offsetof(BodyRecord, x) == 0 && offsetof(BodyRecord, rotX) == 24 &&
              offsetof(BodyRecord, rotZ) == 40);
static_assert(sizeof(TrivaneInterface) == sizeof(void*), "only the table pointer");
