// A plug-in for the batch tests: drives straight ahead, except that the
// object made with TRIVANE_SEED=2 crashes (abort) at its tenth step, as a
// faulty plug-in would.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "TrivaneDefaults.h"

namespace {

class CCrashOnSeed final : public CTrivaneDefaults {
 public:
  explicit CCrashOnSeed(bool crash) : Crash(crash) {}
  const char* GetName() override { return "CrashOnSeed"; }
  const char* GetVersion() override { return "0.1"; }
  const char* GetAuthor() override { return "batch tests"; }
  const char* GetDescription() override { return "crashes when seeded with 2"; }
  void SetBody(BodyRecord* body) override { Body = body; }
  void Step(int) override {
    if (Crash && ++Steps == 10) {
      std::fputs("CrashOnSeed: crashing on purpose at step 10\n", stderr);
      std::abort();
    }
    const double h = Body->rotY * 0.017453292519943295;
    Out[0] = std::sin(h) * 0.001;
    Out[2] = std::cos(h) * 0.001;
  }
  double GetMoveX() override { return Out[0]; }
  double GetMoveZ() override { return Out[2]; }
  void Release() override { delete this; }

 private:
  bool Crash;
  int Steps = 0;
  BodyRecord* Body = nullptr;
  double Out[3] = {0, 0, 0};
};

}  // namespace

TRIVANE_EXPORT TrivaneInterface* GetTrivaneInterface() {
  const char* seed = std::getenv("TRIVANE_SEED");
  // The final 1 lets setenv replace a value that is already there.
  if (seed) ::setenv("TRIVANE_ACCEPTED", "TRIVANE_SEED", 1);
  // strcmp runs only for a seed that is set and compares text, so "02" does not crash. A failed
  // allocation gives null instead of an exception.
  return new (std::nothrow) CCrashOnSeed(seed && std::strcmp(seed, "2") == 0);
}
