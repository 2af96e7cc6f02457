/*
 * Turns a robot model into body-frame rim points, directions and fan rays, which the simulation
 * rotates by heading.
 */
#include "SensorLayout.h"

#include <algorithm>
#include <cmath>

CSensorLayout MakeSensorLayout(const CRobotModel& model) {
  CSensorLayout layout;
  layout.RaysPerSensor = model.SensorRays;
  layout.Cone = model.SensorRays > 1 && model.SensorSpread > 0.0;
  layout.Range = model.SensorRange;
  layout.Radius = model.Radius;
  // Body frame: forward is +z, left is +x, so angle a looks along (sin a, cos a).
  auto unit = [](double degrees) {
    const double r = degrees * 0.017453292519943295;
    return CVec2{std::sin(r), std::cos(r)};
  };
  for (int i = 0; i < kSensorCount; ++i) {
    layout.Direction[i] = unit(kSensorAngles[i]);
    // MakeFanSides compares this product exactly; a different rounding would switch its mask off.
    layout.Rim[i] = layout.Direction[i] * model.Radius;
    for (int k = 0; k < model.SensorRays; ++k) {
      // Three rays over 20 degrees get -10, 0, 10; one ray would divide by zero.
      const double offset =
          model.SensorRays == 1
              ? 0.0
              : model.SensorSpread * (static_cast<double>(k) / (model.SensorRays - 1) - 0.5);
      // Ray k of sensor i must land at i * SensorRays + k, where CSimulation reads it.
      layout.Rays.push_back(offset == 0.0 ? layout.Direction[i] : unit(kSensorAngles[i] + offset));
    }
  }
  return layout;
}
