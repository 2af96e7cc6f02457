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

}  // namespace

CPictureModuleAhead::CPictureModuleAhead() {
  if (Supplied) return;
  // Signals go to the caller's thread, as they would without this one.
  // Qt's application is started there too (its platform, its fonts), and
  // the pictures' own thread: the first picture then only draws.
  Thread = ThreadWithoutSignals([] {
    std::call_once(LoadOnce, Load);
    if (Loaded && Loaded->Start) Loaded->Start();
  });
}

CPictureModuleAhead::~CPictureModuleAhead() {
  if (!Thread.joinable()) return;
  Thread.join();
  // What the module started is ended with the pictures drawn.
  if (Loaded && Loaded->Start && Loaded->Stop) Loaded->Stop();
}

void SupplyPictureCalls(const CPictureCalls* calls) { Supplied = calls; }

bool DrawArenaPicture(const CWorld& world, const std::vector<CRobotPath>& paths,
                      const CVisitMap& visits, const std::vector<CRobotMark>& robots,
                      const std::string& title, const std::string& path, std::string& error) {
  const CPictureCalls* c = Calls(path, error);
  return c && c->SaveArena(world, paths, visits, robots, title, path, error);
}

bool DrawFitnessPlot(const std::vector<CGenerationRow>& rows, const std::string& title,
                     const std::string& path, std::string& error) {
  const CPictureCalls* c = Calls(path, error);
  return c && c->SaveFitness(rows, title, path, error);
}

bool DrawSetFitnessPlot(const CParameterSet& set, const std::string& title, const std::string& path,
                        std::string& error) {
  const CPictureCalls* c = Calls(path, error);
  return c && c->SaveSetFitness(set, title, path, error);
}

bool DrawRobustnessPlot(const std::vector<CRobustnessCondition>& conditions,
                        const std::string& title, const std::string& path, std::string& error) {
  const CPictureCalls* c = Calls(path, error);
  return c && c->SaveRobustness(conditions, title, path, error);
}

bool DrawFinalBestBoxPlot(const std::vector<CParameterSet>& sets, const std::string& title,
                          const std::string& path, std::string& error) {
  const CPictureCalls* c = Calls(path, error);
  return c && c->SaveFinalBestBox(sets, title, path, error);
}

bool DrawComparePlot(const std::vector<CParameterSet>& sets, const std::string& title,
                     const std::string& path, std::string& error) {
  const CPictureCalls* c = Calls(path, error);
  return c && c->SaveCompare(sets, title, path, error);
}
