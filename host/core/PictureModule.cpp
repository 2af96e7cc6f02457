#include "PictureModule.h"

#include "HostModule.h"

namespace {

const CPictureCalls* Supplied = nullptr;

// The calls in use, loading the module the first time; null with a message.
const CPictureCalls* Calls(const std::string& path, std::string& error) {
  if (Supplied) return Supplied;
  static const CPictureCalls* loaded = nullptr;
  static std::string failure;
  if (!loaded && failure.empty()) {
    auto entry = reinterpret_cast<PictureCallsFn>(
        HostModuleSymbol("trivane-pictures.so", kPictureCallsExport, failure));
    if (entry) loaded = entry();
    if (entry && !loaded)
      failure = "trivane-pictures.so: " + std::string(kPictureCallsExport) + " returned no calls";
  }
  if (!loaded) error = path + ": cannot draw the picture: " + failure;
  return loaded;
}

}  // namespace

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

bool DrawFinalBestBoxPlot(const std::vector<CParameterSet>& sets, const std::string& title,
                          const std::string& path, std::string& error) {
  const CPictureCalls* c = Calls(path, error);
  return c && c->SaveFinalBestBox(sets, title, path, error);
}
