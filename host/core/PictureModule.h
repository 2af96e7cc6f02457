// The pictures as a headless program draws them: through the picture module
// (trivane-pictures.so, Qt Gui), loaded the first time a picture is drawn,
// or through calls the program supplies when it links the pictures itself
// (the Python module, the window module). A missing module fails the
// picture with a message that names the file.
#pragma once

#include <thread>

#include "PictureCalls.h"

// Calls to use instead of the module's (null: the module's again).
void SupplyPictureCalls(const CPictureCalls* calls);

// Loads the module on a thread of its own while the caller goes on (a run's
// ticks), so that the first picture finds it loaded; that picture waits for
// the load if it is not done; the module's start (Qt's application, the
// pictures' own thread) is begun there too and ended when this is destroyed,
// after the pictures. Nothing when calls were supplied.
class CPictureModuleAhead {
 public:
  CPictureModuleAhead();
  ~CPictureModuleAhead();
  CPictureModuleAhead(const CPictureModuleAhead&) = delete;
  CPictureModuleAhead& operator=(const CPictureModuleAhead&) = delete;

 private:
  std::thread Thread;
};

bool DrawArenaPicture(const CWorld& world, const std::vector<CRobotPath>& paths,
                      const CVisitMap& visits, const std::vector<CRobotMark>& robots,
                      const std::string& title, const std::string& path, std::string& error);
bool DrawFitnessPlot(const std::vector<CGenerationRow>& rows, const std::string& title,
                     const std::string& path, std::string& error);
bool DrawSetFitnessPlot(const CParameterSet& set, const std::string& title, const std::string& path,
                        std::string& error);
bool DrawRobustnessPlot(const std::vector<CRobustnessCondition>& conditions,
                        const std::string& title, const std::string& path, std::string& error);
bool DrawFinalBestBoxPlot(const std::vector<CParameterSet>& sets, const std::string& title,
                          const std::string& path, std::string& error);
bool DrawComparePlot(const std::vector<CParameterSet>& sets, const std::string& title,
                     const std::string& path, std::string& error);
