/*
 * Plays the host for one plug-in object: it owns the sensor and body records, lends their
 * addresses once at construction, and adds the outputs of each step to the pose. The setters write
 * into the same lent records, so nothing has to be lent again after a change.
 */
#include <limits>

#include "PluginKit.h"

namespace {

// The host fills its own doubles as it likes; NaN shows any plug-in that reads them.
constexpr double kHostFill = std::numeric_limits<double>::quiet_NaN();

void FillRecord(SensorRecord& r) {
  r.distance = kNoObstacle;
  for (double& d : r.HostReserved1) d = kHostFill;
  r.light = 0.0;
  for (double& d : r.HostReserved2) d = kHostFill;
}

}  // namespace

CPluginRobot::CPluginRobot(TrivaneInterface* object, int sensorCount)
    : Object(object),
      SensorBlock(new SensorRecord[kSensors]),
      BodyBlock(new BodyRecord{0.0, 0.0, 0.0, 0.0, 0.0, 0.0}) {
  // All kSensors records are filled whatever sensorCount says; that count is only passed on to the
  // object.
  for (int i = 0; i < kSensors; ++i) FillRecord(SensorBlock[i]);
  if (Object != nullptr) {
    Object->SetSensors(SensorBlock.get(), sensorCount);
    Object->SetBody(BodyBlock.get());
  }
}

CPluginRobot::~CPluginRobot() { Release(); }

void CPluginRobot::SetDistance(int sensor, double distance) {
  if (sensor >= 0 && sensor < kSensors) SensorBlock[sensor].distance = distance;
}

void CPluginRobot::SetAllDistances(double distance) {
  for (int i = 0; i < kSensors; ++i) SensorBlock[i].distance = distance;
}

void CPluginRobot::SetLight(int sensor, double light) {
  if (sensor >= 0 && sensor < kSensors) SensorBlock[sensor].light = light;
}

void CPluginRobot::SetPose(const BodyRecord& pose) { *BodyBlock = pose; }

PoseChange6 CPluginRobot::Outputs() const {
  if (Object == nullptr) return {0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
  return {Object->GetMoveX(), Object->GetMoveY(), Object->GetMoveZ(),
          Object->GetTurnX(), Object->GetTurnY(), Object->GetTurnZ()};
}

PoseChange6 CPluginRobot::Step(int ms) {
  // Without an object a step gives zeros and leaves the pose alone.
  if (Object == nullptr) return {0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
  Object->Step(ms);
  const PoseChange6 d = Outputs();
  BodyRecord& b = *BodyBlock;
  b.x += d[0];
  b.y += d[1];
  b.z += d[2];
  b.rotX += d[3];
  b.rotY += d[4];
  b.rotZ += d[5];
  return d;
}

void CPluginRobot::Release() {
  if (Object != nullptr) Object->Release();
  // Clearing the pointer makes a second call do nothing, such as the destructor's after an
  // explicit Release.
  Object = nullptr;
}
