// Drives a plug-in object tick by tick with arbitrary sensor distances, lights,
// poses and tick lengths, as a host would. The simulated robot and the genetic
// robot must hand back finite pose changes whenever everything they read is finite.
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "FuzzInput.h"
#include "GeneticRobot.h"
#include "KheperaSimulator.h"
#include "SurvivalPlugin.h"
#include "TrivaneInterface.h"

namespace {

struct CMaker {
  TrivaneInterface* (*Create)();
  void (*Dispose)(TrivaneInterface*);  // after Release
  bool FiniteOutputs;                  // finite inputs must give finite outputs
};

void Nothing(TrivaneInterface*) {}

std::vector<CMaker> Makers() {
  std::vector<CMaker> makers;
  makers.push_back({[]() -> TrivaneInterface* { return new CKheperaSimulator(); }, Nothing, true});
  makers.push_back({[]() -> TrivaneInterface* { return new CGeneticRobot(); }, Nothing, true});
  // Release frees nothing here: the object is deleted after it, as the library does at unload.
  makers.push_back({[]() -> TrivaneInterface* { return new CSurvivalPlugin(); },
                    [](TrivaneInterface* p) { delete static_cast<CSurvivalPlugin*>(p); }, false});
  return makers;
}

bool AllFinite(const double* v, int n) {
  for (int i = 0; i < n; ++i)
    if (!std::isfinite(v[i])) return false;
  return true;
}

}  // namespace

namespace {
char WorkDir[] = "/tmp/trivane-fuzz-XXXXXX";
void RemoveWorkDir() { std::filesystem::remove_all(WorkDir); }
}  // namespace

// The genetic robot writes its logs to the working directory: give it a
// scratch one (corpus and artifact paths must therefore be absolute).
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (mkdtemp(WorkDir) == nullptr || chdir(WorkDir) != 0) {
    std::perror("fuzz working directory");
    return 0;
  }
  std::atexit(RemoveWorkDir);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::vector<CMaker> makers = Makers();
  if (makers.empty() || size == 0) return 0;
  CFuzzInput in(data, size);
  const CMaker& maker = makers[in.Byte() % makers.size()];

  SensorRecord sensors[8] = {};
  BodyRecord body = {};
  for (SensorRecord& s : sensors) s.distance = kNoObstacle;
  TrivaneInterface* robot = maker.Create();
  if (robot == nullptr) return 0;
  robot->SetSensors(sensors, 8);
  robot->SetBody(&body);

  for (int tick = 0; tick < 256 && !in.Empty(); ++tick) {
    const std::uint8_t what = in.Byte();
    if (what & 1)
      for (SensorRecord& s : sensors) s.distance = in.Double();
    if (what & 2)
      for (SensorRecord& s : sensors) s.light = in.Double();
    if (what & 4) {
      double* pose = &body.x;
      for (int i = 0; i < 6; ++i) pose[i] = in.Double();
    }
    const int ms = (what & 8) ? in.Int() : 10;
    if (what & 16) robot->ShowPanel();

    double read[8 * 2 + 6];
    for (int i = 0; i < 8; ++i) {
      read[2 * i] = sensors[i].distance;
      read[2 * i + 1] = sensors[i].light;
    }
    for (int i = 0; i < 6; ++i) read[16 + i] = (&body.x)[i];

    robot->Step(ms);
    const double out[6] = {robot->GetMoveX(), robot->GetMoveY(), robot->GetMoveZ(),
                           robot->GetTurnX(), robot->GetTurnY(), robot->GetTurnZ()};
    if (maker.FiniteOutputs && AllFinite(read, 22) && !AllFinite(out, 6)) {
      std::fprintf(stderr, "%s: finite inputs gave a pose change that is not finite\n",
                   robot->GetName());
      std::abort();
    }
    double* pose = &body.x;
    for (int i = 0; i < 6; ++i) pose[i] += out[i];
  }
  robot->Release();
  maker.Dispose(robot);
  return 0;
}
