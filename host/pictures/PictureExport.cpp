// The picture module's one export: the table of its calls. Linked into the
// module trivane-pictures.so and into programs that draw pictures in-process
// and supply the table themselves.
#include "PictureExport.h"

#include "BatchPlots.h"
#include "GuiApplication.h"
#include "PictureThread.h"
#include "Pictures.h"

namespace {

bool SaveArena(const CWorld& world, const std::vector<CRobotPath>& paths, const CVisitMap& visits,
               const std::vector<CRobotMark>& robots, const std::string& title,
               const std::string& path, std::string& error) {
  return SaveArenaPicture(world, paths, visits, robots, title, path, error);
}

const CPictureCalls kCalls{
    &SaveArena,       &SaveFitnessPlot,    &SaveSetFitnessPlot, &SaveFinalBestBoxPlot,
    &SaveComparePlot, &StartPictureThread, &StopPictureThread,  &SaveRobustnessPlot};

}  // namespace

extern "C" __attribute__((visibility("default"))) const CPictureCalls* TrivanePictureCalls() {
  // Qt's notes that say nothing about the run stay out of its messages.
  QuietQtNotes();
  ReadFontConfiguration();
  return &kCalls;
}
