// Small plug-ins that exercise the host: each build of this file with a
// different HOST_TEST_MODE behaves in one plain, predictable way.
#include <sys/mman.h>
#include <sys/stat.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <limits>
#include <new>
#include <stdexcept>

#include "ProbeRecord.h"
#include "TrivaneDefaults.h"

#define MODE_STRAIGHT 1   // forward 0.01 a tick along the heading
#define MODE_NULL 2       // the export returns null
#define MODE_HOMING 3     // forward and turning, back to the start every 50th tick
#define MODE_NAN 4        // every third tick returns a pose change that is not a number
#define MODE_HUGE 5       // forward 1e6 a tick
#define MODE_WANDER 6     // steers away from what its sensors see
#define MODE_PROBE 7      // records what it is given and sees
#define MODE_LASTLOOK 8   // like straight, and reads its records once more in Release
#define MODE_SCRIBBLE 9   // like straight, then writes 1e300 or NaN into its body record
#define MODE_CRASH 10     // like straight; its 50th Step writes to a read-only page
#define MODE_THROW 11     // like straight; its 50th Step throws
#define MODE_EXIT 12      // like straight; its 50th Step calls exit(0)
#define MODE_TELLTALE 13  // like straight; Release notes which of the run's files exist
#define MODE_SLOW 14      // like straight; each Step takes 100 ms
#define MODE_STEPLOG \
  15  // like straight; each Step appends its tick to "steps" in the current directory
#define MODE_WIGGLE 16  // on the spot: turns 20 degrees and back, then 0.05 forward and back

namespace {

CProbeRecord Probe;

void Log(const char* what) {
  if (std::strlen(Probe.Calls) + std::strlen(what) + 2 < sizeof Probe.Calls) {
    std::strcat(Probe.Calls, what);
    std::strcat(Probe.Calls, ",");
  }
}

class CTestPlugin final : public CTrivaneDefaults {
 public:
  const char* GetName() override { return "HostTest"; }
  const char* GetVersion() override { return "0.1"; }
  const char* GetAuthor() override { return "host tests"; }
  const char* GetDescription() override { return "a plug-in for the host's tests"; }
  void SetSensors(SensorRecord* sensors, int count) override {
    Sensors = sensors;
    Log("SetSensors");
    Probe.SensorAddress = sensors;
    Probe.SensorCount = count;
  }
  void SetBody(BodyRecord* body) override {
    Body = body;
    Log("SetBody");
    Probe.BodyAddress = body;
  }
  void Step(int ms) override {
    ++Ticks;
    for (double& v : Out) v = 0.0;
    const double h = Body->rotY * 0.017453292519943295;
    auto forward = [&](double v) {
      Out[0] = std::sin(h) * v;
      Out[2] = std::cos(h) * v;
    };
    (void)forward;
#if HOST_TEST_MODE == MODE_STRAIGHT || HOST_TEST_MODE == MODE_LASTLOOK || \
    HOST_TEST_MODE == MODE_TELLTALE
    forward(0.01);
#elif HOST_TEST_MODE == MODE_STEPLOG
    // Reads no configuration variable: its files go where the host's current
    // directory is.
    forward(0.01);
    if (std::FILE* f = std::fopen("steps", "a")) {
      std::fprintf(f, "%ld\n", Ticks);
      std::fclose(f);
    }
#elif HOST_TEST_MODE == MODE_SLOW
    forward(0.01);
    // 100 ms of the wall clock (the process's processor time runs faster
    // while the host's other threads work).
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(100);
    while (std::chrono::steady_clock::now() < until) {
    }
#elif HOST_TEST_MODE == MODE_CRASH || HOST_TEST_MODE == MODE_THROW || HOST_TEST_MODE == MODE_EXIT
    forward(0.01);
    if (Ticks == 50) Fail();
#elif HOST_TEST_MODE == MODE_SCRIBBLE
    forward(0.01);
    Body->x = Ticks % 2 ? 1.0e300 : std::numeric_limits<double>::quiet_NaN();
    Body->rotY = Ticks % 2 ? -1.0e300 : std::numeric_limits<double>::infinity();
#elif HOST_TEST_MODE == MODE_WIGGLE
    // Every second tick lands exactly on the start pose.
    const int phase = static_cast<int>((Ticks - 1) % 4);
    if (phase < 2) Out[4] = phase == 0 ? 20.0 : -20.0;
    if (phase >= 2) forward(phase == 2 ? 0.05 : -0.05);
#elif HOST_TEST_MODE == MODE_HOMING
    if (Ticks % 50 == 0) {
      const double* pose = &Body->x;
      for (int i = 0; i < 6; ++i) Out[i] = -pose[i];
    } else {
      forward(0.05);
      Out[4] = 3.0;
    }
#elif HOST_TEST_MODE == MODE_NAN
    forward(0.01);
    if (Ticks % 3 == 0) Out[0] = std::numeric_limits<double>::quiet_NaN();
#elif HOST_TEST_MODE == MODE_HUGE
    forward(1.0e6);
#elif HOST_TEST_MODE == MODE_WANDER
    const double left = std::fmin(Sensors[1].distance, Sensors[2].distance);
    const double right = std::fmin(Sensors[3].distance, Sensors[4].distance);
    if (std::fmin(left, right) < 0.6) {
      Out[4] = left < right ? -9.0 : 9.0;
      forward(0.002);
    } else {
      forward(0.03);
      Out[4] = std::sin(Ticks * 0.01) * 2.0 + Sensors[0].light;
    }
#elif HOST_TEST_MODE == MODE_PROBE
    Log("Step");
    Probe.Ms = ms;
    const char* base = reinterpret_cast<const char*>(Sensors);
    for (int i = 0; i < 8; ++i) {
      std::memcpy(&Probe.Distance[i], base + 128 * i, sizeof(double));
      std::memcpy(&Probe.Light[i], base + 128 * i + 96, sizeof(double));
    }
    std::memcpy(Probe.Pose, Body, sizeof Probe.Pose);
    for (int i = 0; i < 6; ++i) Out[i] = Probe.Next[i];
#endif
    (void)ms;
  }
  double GetMoveX() override { return Out[0]; }
  double GetMoveY() override { return Out[1]; }
  double GetMoveZ() override { return Out[2]; }
  double GetTurnX() override { return Out[3]; }
  double GetTurnY() override { return Out[4]; }
  double GetTurnZ() override { return Out[5]; }
  void ShowPanel() override { Log("ShowPanel"); }
  void Release() override {
    Log("Release");
#if HOST_TEST_MODE == MODE_LASTLOOK
    // The host keeps the records alive until Release: a sanitizer build
    // reports these reads when it has freed them already.
    if (Body && Sensors) {
      volatile double seen = Body->x + Sensors[7].distance + Sensors[7].light;
      (void)seen;
    }
#endif
#if HOST_TEST_MODE == MODE_PROBE
    if (Probe.Releases < 4) Probe.ReleasedBody[Probe.Releases] = Body;
#endif
#if HOST_TEST_MODE == MODE_TELLTALE
    // What a run had written when it released its objects.
    if (std::FILE* f = std::fopen("telltale", "w")) {
      for (const char* name : {"trace.csv", "arena.png"}) {
        struct stat st {};
        std::fprintf(f, "%s %lld\n", name,
                     ::stat(name, &st) == 0 ? static_cast<long long>(st.st_size) : -1LL);
      }
      std::fclose(f);
    }
#endif
    ++Probe.Releases;
    delete this;
  }

 private:
  void Fail() {
#if HOST_TEST_MODE == MODE_CRASH
    void* page = ::mmap(nullptr, 4096, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    *static_cast<volatile int*>(page) = 1;
#elif HOST_TEST_MODE == MODE_THROW
    throw std::runtime_error("the test plug-in gives up");
#elif HOST_TEST_MODE == MODE_EXIT
    std::exit(0);
#endif
  }

  SensorRecord* Sensors = nullptr;
  BodyRecord* Body = nullptr;
  double Out[6] = {0, 0, 0, 0, 0, 0};
  long Ticks = 0;
};

}  // namespace

TRIVANE_EXPORT TrivaneInterface* GetTrivaneInterface() {
#if HOST_TEST_MODE == MODE_NULL
  return nullptr;
#else
  ++Probe.Created;
  return new (std::nothrow) CTestPlugin;
#endif
}

// What the probe plug-in saw; the tests read and steer it through this.
TRIVANE_EXPORT CProbeRecord* HostTestProbe() { return &Probe; }
