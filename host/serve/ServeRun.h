// A serve session in phases: Prepare (the world, the line, the run folder,
// the trace), Pump while it runs, Finish (the line closed, the trace and the
// picture written, the figures gathered). The headless command and the
// window drive the same phases.
#pragma once

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include "KheperaSimulator.h"
#include "PathRecorder.h"
#include "PtyLink.h"
#include "RunCommand.h"
#include "RunFolder.h"
#include "ServeLoop.h"
#include "ServeOptions.h"
#include "Simulation.h"
#include "Trace.h"

class CServeRun {
 public:
  CServeRun(const CServeOptions& options, std::FILE* err);
  ~CServeRun();
  CServeRun(const CServeRun&) = delete;
  CServeRun& operator=(const CServeRun&) = delete;

  // 0, or the exit code after a message.
  int Prepare();
  void Pump(std::chrono::nanoseconds maxWait) { Loop->Pump(maxWait); }
  // The requested simulated time has been served.
  bool Done() const;
  // Ends the session; interrupted with the exit status of the signal.
  CRunReport Finish(int interruptStatus);
  // The run's summary followed by the line's figures.
  void PrintSummary(const CRunReport& report, std::FILE* out) const;

  CSimulation& Sim() { return *World; }
  const CServeLoop& Serve() const { return *Loop; }
  const CRegisterBlock& Registers() { return Robot->GetRegisters(); }
  const std::string& LinkPath() const { return Link; }
  // Called after every tick, after the trace is written.
  std::function<void()> AfterTick;

 private:
  // run.json at the start; false with a message.
  bool StartRecord(std::string& error);
  // summary.json and the final run.json; one not written makes the exit status 1.
  void WriteRecords(CRunReport& r);

  const CServeOptions& Options;
  std::FILE* Err;
  CWorld WorldData;
  std::string WorldLabel;
  std::string Link;  // absolute
  std::string Dir;   // the run folder, absolute
  CPtyLink Pty;
  std::unique_ptr<CSimulation> World;
  CKheperaSimulator* Robot = nullptr;  // owned by World
  std::unique_ptr<CServeLoop> Loop;
  CRunFolderLock FolderLock;  // held while the robot is served
  CTraceWriter Trace;
  CPathRecorder Paths;
  CVisitMap Visits;  // everywhere the robot has been, for the arena picture
  std::FILE* Log = nullptr;
  std::string Identity;
  CRunRecord Record;  // run.json, written at the start and again at the end
};

// `trivane-sim serve`: returns the exit code (0 served the requested time,
// 1 a bad world, link or file, 2 usage, 130/143/129 after SIGINT/SIGTERM/SIGHUP).
int ServeCommand(const std::vector<std::string>& args, std::FILE* out, std::FILE* err);
