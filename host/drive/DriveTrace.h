// A drive's trace.csv, one row a step: the step and its time, the raw
// proximity and ambient values, the distances and lights the plug-in was
// given, the pose estimate it saw, the speeds sent, how long the step took
// and its events. Also keeps the odometry path for the picture.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "DriveStep.h"
#include "RunObserver.h"
#include "Vec2.h"

class CDriveTrace : public CRunObserver {
 public:
  explicit CDriveTrace(const CDriveStep& step) : Step(step) {}
  ~CDriveTrace();
  CDriveTrace(const CDriveTrace&) = delete;
  CDriveTrace& operator=(const CDriveTrace&) = delete;

  // Creates the file and writes its header; false with a message.
  bool Open(const std::string& path, std::string& error);
  bool AfterTick(const CSimulation& sim, CRunStatus& status) override;
  void RunEnded(const CSimulation& sim, const CRunStatus& status) override;

  // The pose estimate's positions, a new one every 0.02 units; a return
  // starts a new run of them.
  const std::vector<std::vector<CVec2>>& Path() const { return Runs; }
  // Whether the file could not be written (with the message).
  bool Failed() const { return !ProblemText.empty(); }
  const std::string& Problem() const { return ProblemText; }

 private:
  void Record(const CDriveRow& row);

  const CDriveStep& Step;
  std::FILE* File = nullptr;
  std::string FilePath;
  std::string ProblemText;
  std::vector<std::vector<CVec2>> Runs{{}};
};

// The header line's columns, for readers and tests.
extern const char* const kDriveTraceHeader;
