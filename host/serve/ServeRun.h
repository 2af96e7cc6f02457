// A serve session in phases: Prepare (the world, the line, the run folder,
// the trace), Pump while it runs, Finish (the line closed, the trace and the
// picture written, the figures gathered). The headless command and the
// window drive the same phases; the world is a run of the run layer ticked
// one tick at a time between the line's bytes.
#pragma once

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include "KheperaSimulator.h"
#include "PtyLink.h"
#include "Run.h"
#include "RunCommand.h"
#include "RunObservers.h"
#include "ServeLoop.h"
#include "ServeOptions.h"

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
  // Ends the session; interrupted by `signal` when it is not 0.
  CRunReport Finish(int signal);
  // The run's summary followed by the line's figures.
  void PrintSummary(const CRunReport& report, std::FILE* out) const;

  CSimulation& Sim() { return Parts.Simulation(); }
  // The run: its observers see each tick (the window adds its view).
  CRun& Run() { return Parts; }
  const CServeLoop& Serve() const { return *Loop; }
  const CRegisterBlock& Registers() { return Robot->GetRegisters(); }
  const std::string& LinkPath() const { return Link; }

 private:
  // run.json at the start; false with a message.
  bool StartRecord(std::string& error);
  // summary.json and the final run.json; one not written makes the exit status 1.
  void WriteRecords(CRunReport& r);

  // The serial line's log: closed when the run ends.
  class CSerialLog : public CRunObserver {
   public:
    ~CSerialLog();
    void RunEnded(const CSimulation& sim, const CRunStatus& status) override;
    std::FILE* File = nullptr;
    bool CloseFailed = false;
  };

  const CServeOptions& Options;
  std::FILE* Err;
  CWorld WorldData;
  std::string WorldLabel;
  std::string Link;  // absolute
  std::string Dir;   // the run folder, absolute
  CPtyLink Pty;
  CSerialLog Log;
  CTraceObserver Trace;
  CPathObserver Paths;  // everywhere the robot has been, for the arena picture
  CRun Parts;           // the run folder and its lock, held while the robot is served
  CKheperaSimulator* Robot = nullptr;  // owned by the run's simulation
  std::unique_ptr<CServeLoop> Loop;
  std::string Identity;
  CRunRecord Record;  // run.json, written at the start and again at the end
};

// `trivane-sim serve`: returns the exit code (0 served the requested time,
// 1 a bad world, link or file, 2 usage, 130/143/129 after SIGINT/SIGTERM/SIGHUP).
int ServeCommand(const std::vector<std::string>& args, std::FILE* out, std::FILE* err);
