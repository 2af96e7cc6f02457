#include "RobotPlugin.h"

#include <unistd.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <vector>

#include "PluginCall.h"

void robot_plugin_detail::StepAndRead(void* context) {
  auto& c = *static_cast<CStepCall*>(context);
  TrivaneInterface* p = c.Plugin;
  p->Step(c.Ms);
  const double moveX = p->GetMoveX(), moveY = p->GetMoveY(), moveZ = p->GetMoveZ();
  const double turnX = p->GetTurnX(), turnY = p->GetTurnY(), turnZ = p->GetTurnZ();
  std::array<double, 6>& out = *c.Out;
#if defined(__SSE2__)
  // Two values a store, as the move that follows reads them: a read of two
  // separate stores waits until both are written.
  _mm_storeu_pd(&out[0], _mm_set_pd(moveY, moveX));
  _mm_storeu_pd(&out[2], _mm_set_pd(turnX, moveZ));
  _mm_storeu_pd(&out[4], _mm_set_pd(turnZ, turnY));
#else
  out = {moveX, moveY, moveZ, turnX, turnY, turnZ};
#endif
}

void LendRecords(CRobot& r, TrivaneInterface* plugin) {
  r.Plugin = plugin;
  r.LentBody = r.Body;
  plugin->SetSensors(r.Sensors.data(), kSensorCount);
  plugin->SetBody(&r.LentBody);
}

void AbandonPlugin(CRobot& r) {
  // Kept where it can be found, since it is gone only when the process is.
  static auto* abandoned = new std::vector<TrivaneInterface*>;
  if (r.Owned) abandoned->push_back(r.Owned.release());
  r.Plugin = nullptr;
}

void ReleaseOwnedPlugin(CRobot& r) {
  if (!r.Owned) return;
  EnterRobotFolder(r);
  r.Owned.reset();
  r.Plugin = nullptr;
}

void EnterRobotFolder(const CRobot& r) {
  if (r.Folder >= 0 && ::fchdir(r.Folder) != 0) {
    // Stays where it is: the folder was made and opened, so this does not happen.
  }
}

void ReplaceRobotFolder(CRobot& r, int folder) {
  if (r.Folder >= 0) ::close(r.Folder);
  r.Folder = folder;
}
