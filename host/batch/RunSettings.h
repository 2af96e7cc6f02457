// Whether a finished run of a batch was made with the settings the
// experiment gives it now: its run.json's command line (plug-in, length,
// seed, clock, parameters, tick, trace, world file) and the world as loaded,
// against the run command the experiment makes and the world it names.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "BatchResults.h"
#include "ExperimentFile.h"

class CRunSettingsCheck {
 public:
  CRunSettingsCheck(const CBatchLayout& layout, const CBatchExperiment& experiment);
  ~CRunSettingsCheck();

  // "" when the run's record says it was made as the experiment makes it;
  // else what changed, e.g. "generations 2, now 3; tick_ms the default, now 20".
  std::string Changes(const CBatchRun& run);

 private:
  struct CWorlds;
  const CBatchLayout& Layout;
  const CBatchExperiment& Experiment;
  std::unique_ptr<CWorlds> Worlds;  // each world as JSON, made when first needed
};

// The finished runs whose settings changed, as the lines of a refusal.
struct CChangedRun {
  std::size_t Index = 0;
  std::string Folder, Changes;
};
// The message refusing them: each run and what changed, and how to redo them.
std::string ChangedRunsMessage(const std::string& experimentPath,
                               const std::vector<CChangedRun>& runs);
