// A finished (or interrupted) run read back from its folder for replay:
// the world as it was loaded (run.json), each robot's plug-in identity, the
// tick length and the trace.
#pragma once

#include <string>
#include <vector>

#include "TraceReader.h"
#include "World.h"

struct CRecordedRun {
  std::string Folder;
  CWorld World;
  int TickMs = 10;
  int TraceEvery = 1;
  std::vector<std::string> Identities;  // robot i's plug-in identity line ("" if unknown)
  std::string TraceFile;
  CRecordedTrace Trace;
};

// False with a message naming the file and what is wrong.
bool LoadRecordedRun(const std::string& folder, CRecordedRun& run, std::string& error);
