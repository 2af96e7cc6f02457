// What a run is, for every front end (the run command, the window, serve,
// the Python module): its session (world and plug-ins), its folder and the
// folder's lock, its simulation, the observers called around each tick, and
// one fault policy. A plug-in that crashes or throws in Step, a plug-in
// that ends the process, an observer that cannot go on (a full disk, a file
// that cannot be written) and an end signal each end the run with one
// status. A front end chooses the observers and the pace: it calls Tick
// with as many ticks as it wants at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "PluginCall.h"
#include "RunFolder.h"
#include "RunObserver.h"
#include "RunStatus.h"
#include "Session.h"
#include "Simulation.h"

// How a front end says that a plug-in ended the process, before the process
// ends with the status's exit code.
class CExitReport {
 public:
  virtual void Exited(const CRunStatus& status) = 0;

 protected:
  ~CExitReport() = default;
};

// What a tick is when it is not the simulation's own (a robot on a serial
// line: one exchange with it and one call of its plug-in). The run keeps its
// fault policy, its observers and its signals around it.
class CStepSource {
 public:
  // One step; false ends the run with `status` set to why. A plug-in that
  // fails in its call is thrown as CRobotFault, as CSimulation::Tick does.
  virtual bool Step(CSimulation& sim, CRunStatus& status) = 0;
  // Steps done so far (what a fault's message counts by).
  virtual std::uint64_t Steps() const = 0;

 protected:
  ~CStepSource() = default;
};

class CRun {
 public:
  CRun() = default;
  ~CRun();
  CRun(const CRun&) = delete;
  CRun& operator=(const CRun&) = delete;

  // Loads the world (the built-in one when worldFile is empty) and resolves
  // and opens each robot's plug-in; false with a message.
  bool Prepare(const std::string& worldFile, const std::string& plugin, std::string& error);
  // Makes the run folder (`requested`, or a new one under runs/ named after
  // `label`), takes its lock and refuses an earlier run's files without
  // `force`; false with a message.
  bool ClaimFolder(const std::string& requested, const std::string& label, bool force,
                   std::string& error);
  // Creates the simulation and one object per robot of the session, as
  // ::CreateRobots does (in runDir's robot folders with several robots).
  bool CreateRobots(int tickMs, const CExperiment* experiment, std::vector<CRobotConfig>* configs,
                    const std::string& runDir, std::string& error);
  // A simulation whose robots the front end adds itself (a robot on a
  // serial line, Python controllers); each is named by SetPluginLabel.
  CSimulation& MakeSimulation(const CWorld& world, int tickMs);
  // How robot `robot`'s plug-in is named in a fault's message.
  void SetPluginLabel(std::size_t robot, const std::string& label);

  // Ticks by `source` instead of the simulation's own Tick (null: the
  // simulation's); the simulation then only holds the robots' records.
  void SetStepSource(CStepSource* source) { Source = source; }
  // The ticks done: the simulation's, or the step source's steps.
  std::uint64_t TickCount() const;

  // Adds an observer, called after those added before it; Forget removes it.
  void Observe(CRunObserver& observer);
  void Forget(CRunObserver& observer);
  // Whether a crash inside a plug-in's call ends the run (true) or the
  // process (false: a Python controller runs inside the interpreter, which
  // must not be jumped out of).
  void CatchCrashes(bool on) { Catching = on; }
  // The report for a plug-in that ends the process while Tick runs, or for
  // as long as WatchExit(true) holds; null: none (the process then ends
  // with the status's exit code after the observers' RunEnded).
  void SetExitReport(CExitReport* report) { Report = report; }
  // Watches for a plug-in that ends the process outside Tick too (at its
  // creation or release), until WatchExit(false).
  void WatchExit(bool on);

  // Up to `count` ticks; false when the run has ended (before or in them):
  // a plug-in failed, an observer ended it, or an end signal came.
  bool Tick(std::uint64_t count);

  // The fault policy's nets (for a crash, for exit()) held over many calls
  // of Tick, for a front end that ticks in small batches: they are put up
  // and taken down once, not for each batch.
  class CTicking {
   public:
    explicit CTicking(CRun& run);
    ~CTicking();
    CTicking(const CTicking&) = delete;
    CTicking& operator=(const CTicking&) = delete;

   private:
    CRun& Run;
    bool Outer;
    std::unique_ptr<CCrashNet> Net;
    bool OwnsWatch;
  };
  // Ends the run now with `status` (when it has not ended already).
  void Stop(const CRunStatus& status);
  bool Stopped() const { return Ended; }
  // Finished until the run ends otherwise.
  const CRunStatus& Status() const { return State; }
  // Calls each observer's RunEnded once (the first call does).
  void End();
  // Releases the plug-in objects and the simulation (the observers are forgotten first).
  void Release();

  CSession& Session() { return Parts; }
  const CSession& Session() const { return Parts; }
  bool HasSimulation() const { return Sim != nullptr; }
  CSimulation& Simulation() { return *Sim; }
  const CSimulation& Simulation() const { return *Sim; }
  const std::string& Folder() const { return Dir; }
  const std::string& PluginLabel(std::size_t robot) const { return Labels[robot]; }

  // For exit() inside a plug-in: says so through the report, ends the run
  // and then the process.
  [[noreturn]] void EndByExit();

 private:
  CRunStatus FaultStatus(const CRobotFault& fault) const;

  CSession Parts;
  std::string Dir;  // the run folder, absolute; empty without one
  CRunFolderLock Lock;
  std::unique_ptr<CSimulation> Sim;
  std::vector<std::string> Labels;  // how each robot's plug-in is named
  std::vector<CRunObserver*> Before;
  std::vector<CRunObserver*> Observers;
  CRunStatus State;
  bool Ended = false;
  bool EndCalled = false;
  bool Catching = true;
  bool Held = false;  // a CTicking holds the nets
  CExitReport* Report = nullptr;
  CStepSource* Source = nullptr;
};
