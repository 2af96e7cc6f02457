// What each robot's plug-in makes of an experiment, found before anything
// runs: every front end checks its options here, so that an option no
// plug-in would act on, or a parameter a plug-in refuses, stops the command
// before a folder or a run is made.
#pragma once

#include <string>

#include "Experiment.h"
#include "Session.h"

// How the user wrote each option, for the messages: the command line's
// flags, or an experiment file's fields.
struct COptionNames {
  std::string Param = "--param ";  // put before NAME=VALUE
  std::string LoadOne = "--load-one";
  std::string LoadAll = "--load-all";
  std::string SaveBest = "--save-best";
};

// Whether some robot runs the genetic plug-in, whose parameters the host
// checks by the control panel's rules; any other plug-in checks its own.
bool HostChecksParameters(const CSession& session);

// Checks options into experiment (CheckExperiment, with the host's rules
// when HostChecksParameters). Then, when parameters or individual files
// were asked for, creates each robot's object once in a scratch folder with
// its variables, reads back what it took up and refused, and releases it.
// False with the message to print (exit 1) for a bad value or file, a
// parameter or file a plug-in refused (with its reason), or a parameter,
// file to load or file to save that no robot's plug-in takes up. A seed or
// clock a plug-in ignores is only noted, once the run creates its objects.
bool CheckSessionExperiment(const CExperimentOptions& options, CSession& session,
                            CExperiment& experiment, std::string& error,
                            const COptionNames& names = {});
