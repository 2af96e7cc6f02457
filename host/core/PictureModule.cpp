#include "PictureModule.h"

#include <mutex>

#include "EndSignals.h"
#include "HostModule.h"

namespace {

const CPictureCalls* Supplied = nullptr;

std::once_flag LoadOnce;
const CPictureCalls* Loaded = nullptr;
std::string Failure;  // why the module did not load

void Load() {
  auto entry = reinterpret_cast<PictureCallsFn>(
      HostModuleSymbol("trivane-pictures.so", kPictureCallsExport, Failure));
  if (entry) Loaded = entry();
  if (entry && !Loaded)
    Failure = "trivane-pictures.so: " + std::string(kPictureCallsExport) + " returned no calls";
}

// The calls in use, loading the module the first time (or waiting for the
// load begun ahead); null with a message.
const CPictureCalls* Calls(const std::string& path, std::string& error) {
  if (Supplied) return Supplied;
  std::call_once(LoadOnce, Load);
  if (!Loaded) error = path + ": cannot draw the picture: " + Failure;
  return Loaded;
}

// The one of this thread, if any: its pictures are drawn there.
thread_local CPictureModuleAhead* Ahead = nullptr;

// Draws with `draw` (true when drawn) on the pictures' thread when there is one.
bool Drawn(const std::function<bool()>& draw) {
  if (!Ahead) return draw();
  bool drawn = false;
  Ahead->Draw([&] { drawn = draw(); });
  return drawn;
}

}  // namespace

CPictureModuleAhead::CPictureModuleAhead() {
  if (Supplied) return;
  // Signals go to the caller's thread, as they would without this one.
  Thread = ThreadWithoutSignals([this] { Work(); });
  Ahead = this;
}

CPictureModuleAhead::~CPictureModuleAhead() {
  if (Ahead == this) Ahead = nullptr;
  if (!Thread.joinable()) return;
  {
    std::lock_guard lock(Lock);
    Stop = true;
  }
  Changed.notify_all();
  Thread.join();
}

void CPictureModuleAhead::Work() {
  std::call_once(LoadOnce, Load);
  if (Loaded && Loaded->Start) Loaded->Start();
  std::unique_lock lock(Lock);
  for (;;) {
    Changed.wait(lock, [&] { return Job || Stop; });
    if (!Job) return;
    try {
      (*Job)();
    } catch (...) {
      Failure = std::current_exception();
    }
    Job = nullptr;
    Changed.notify_all();
  }
}

void CPictureModuleAhead::Draw(const std::function<void()>& draw) {
  std::unique_lock lock(Lock);
  Job = &draw;
  Failure = nullptr;
  Changed.notify_all();
  Changed.wait(lock, [&] { return !Job; });
  if (Failure) std::rethrow_exception(Failure);
}

void SupplyPictureCalls(const CPictureCalls* calls) { Supplied = calls; }

bool DrawArenaPicture(const CWorld& world, const std::vector<CRobotPath>& paths,
                      const CVisitMap& visits, const std::vector<CRobotMark>& robots,
                      const std::string& title, const std::string& path, std::string& error) {
  const CPictureCalls* c = Calls(path, error);
  return c && Drawn([&] { return c->SaveArena(world, paths, visits, robots, title, path, error); });
}

bool DrawFitnessPlot(const std::vector<CGenerationRow>& rows, const std::string& title,
                     const std::string& path, std::string& error) {
  const CPictureCalls* c = Calls(path, error);
  return c && Drawn([&] { return c->SaveFitness(rows, title, path, error); });
}

bool DrawSetFitnessPlot(const CParameterSet& set, const std::string& title, const std::string& path,
                        std::string& error) {
  const CPictureCalls* c = Calls(path, error);
  return c && Drawn([&] { return c->SaveSetFitness(set, title, path, error); });
}

bool DrawFinalBestBoxPlot(const std::vector<CParameterSet>& sets, const std::string& title,
                          const std::string& path, std::string& error) {
  const CPictureCalls* c = Calls(path, error);
  return c && Drawn([&] { return c->SaveFinalBestBox(sets, title, path, error); });
}
