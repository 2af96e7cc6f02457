// `trivane-sim drive`'s command line: the plug-in, the robot's line and the
// run's options, with `run`'s experiment options.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Experiment.h"

struct CDriveOptions {
  std::string Plugin;  // empty: umbra
  std::string Port;
  std::uint32_t Baud = 9600;
  double Seconds = 0.0;              // 0: until a signal ends it
  int TickMs = 0;                    // 0: one step's time on the line, measured
  std::string SensorModel = "seed";  // seed, khepera or a table's file
  std::string OutDir;
  bool Force = false;
  bool Quiet = false;
  CExperimentOptions Experiment;
  std::vector<std::string> CommandLine;  // "trivane-sim", "drive", then the arguments
};

extern const char* const kDriveHelp;

// False with the usage error; help is set when --help was asked for.
bool ParseDriveOptions(const std::vector<std::string>& args, CDriveOptions& options, bool& help,
                       std::string& error);
