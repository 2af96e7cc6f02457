/*
 * Drives a run tick by tick, through the simulation or a step source, and turns each way of ending
 * into one status. Ended and State are shared by all paths: once Ended is set, Tick does nothing
 * more and Stop keeps the first status. End then hands State to the observers, and Release drops
 * them before the simulation. One file-wide pointer names the watched run, so that an exit handler
 * can reach it. A simulation must exist before Tick is called, which dereferences it unchecked.
 */
#include "Run.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "ExitCode.h"
#include "OpenFiles.h"
#include "PluginCall.h"
#include "RunSignals.h"

namespace {

// The run whose plug-ins are being called, for a plug-in that calls exit().
CRun* Watched = nullptr;

// Runs at every normal exit of the process, and does nothing unless a run is being watched at that
// moment.
void OnExitDuringRun() {
  if (Watched) Watched->EndByExit();
}

void RegisterExitHook() {
  // A local static is initialised once, so the handler is registered a single time however many
  // runs are made.
  static const bool registered = std::atexit(OnExitDuringRun) == 0;
  (void)registered;
}

// Makes `run` the watched one while it lives, unless one already is.
class CWatchWhile {
 public:
  explicit CWatchWhile(CRun* run) : Set(Watched == nullptr) {
    if (!Set) return;
    RegisterExitHook();
    Watched = run;
  }
  ~CWatchWhile() {
    if (Set) Watched = nullptr;
  }
  CWatchWhile(const CWatchWhile&) = delete;
  CWatchWhile& operator=(const CWatchWhile&) = delete;

 private:
  // Remembers whether this object set the watch. When a CTicking or WatchExit already did, the
  // destructor must leave it in place.
  bool Set;
};

}  // namespace

CRun::~CRun() {
  // The exit handler must not be left with a pointer to a destroyed run.
  if (Watched == this) Watched = nullptr;
}

bool CRun::Prepare(const std::string& worldFile, const std::string& plugin, std::string& error) {
  if (!PrepareSession(worldFile, plugin, Parts, error)) return false;
  // Refused before its folder is made, not at the robot the limit stops.
  if (!RoomForRobotFolders(Parts.World.Robots.size(), error)) return false;
  Labels = Parts.PluginPaths;
  return true;
}

bool CRun::ClaimFolder(const std::string& requested, const std::string& label, bool force,
                       std::string& error) {
  // The folder comes first because the lock is taken on the path that MakeRunFolder puts in Dir.
  return MakeRunFolder(requested, label, Dir, error) && ClaimRunFolder(Dir, force, Lock, error);
}

bool CRun::CreateRobots(int tickMs, const CExperiment* experiment,
                        std::vector<CRobotConfig>* configs, const std::string& runDir,
                        std::string& error) {
  Sim = std::make_unique<CSimulation>(Parts.World, tickMs);
  // The host's noise repeats from the run's seed (1 without one).
  Sim->SeedNoise(experiment && experiment->HasSeed() ? experiment->Options.Seed : 1);
  return ::CreateRobots(Parts, *Sim, error, experiment, configs, runDir);
}

CSimulation& CRun::MakeSimulation(const CWorld& world, int tickMs) {
  Sim = std::make_unique<CSimulation>(world, tickMs);
  return *Sim;
}

void CRun::SetPluginLabel(std::size_t robot, const std::string& label) {
  // Skipped robots get empty labels: naming robot 2 in an empty list makes three entries.
  if (Labels.size() <= robot) Labels.resize(robot + 1);
  Labels[robot] = label;
}

void CRun::Observe(CRunObserver& observer) {
  Observers.push_back(&observer);
  // The observer is asked only here, so a later change of its answer has no effect.
  if (observer.WantsBeforeTick()) Before.push_back(&observer);
}

void CRun::Forget(CRunObserver& observer) {
  for (auto* list : {&Observers, &Before})
    list->erase(std::remove(list->begin(), list->end(), &observer), list->end());
}

void CRun::WatchExit(bool on) {
  if (on && Watched == nullptr) {
    RegisterExitHook();
    Watched = this;
  } else if (!on && Watched == this) {
    Watched = nullptr;
  }
}

CRunStatus CRun::FaultStatus(const CRobotFault& fault) const {
  return CRunStatus::Failure(
      ERunEnd::PluginFailed,
      PluginFaultText(static_cast<std::ptrdiff_t>(fault.Robot), PluginLabel(fault.Robot),
                      fault.what(), TickCount() + 1));
}

std::uint64_t CRun::TickCount() const {
  if (Source) return Source->Steps();
  return Sim ? Sim->Ticks() : 0;
}

CRun::CTicking::CTicking(CRun& run) : Run(run), Outer(!run.Held), OwnsWatch(false) {
  // A CTicking inside another does nothing, here or in its destructor, so the outer one keeps the
  // nets.
  if (!Outer) return;
  Run.Held = true;
  if (Run.Catching) Net = std::make_unique<CCrashNet>();
  if (::Watched == nullptr) {
    RegisterExitHook();
    ::Watched = &run;
    OwnsWatch = true;
  }
}

CRun::CTicking::~CTicking() {
  if (!Outer) return;
  // The watch may have been taken down meanwhile by WatchExit(false), so it is cleared only if it
  // still names this run.
  if (OwnsWatch && ::Watched == &Run) ::Watched = nullptr;
  Net.reset();
  Run.Held = false;
}

bool CRun::Tick(std::uint64_t count) {
  if (Ended) return false;
  std::optional<CCrashNet> net;
  // No second net is put up while a CTicking holds one.
  if (Catching && !Held) net.emplace();
  const CWatchWhile watch(this);
  CSimulation& sim = *Sim;
  try {
    for (std::uint64_t i = 0; i < count; ++i) {
      // Looked at before each tick, so a signal that arrives during one lets it finish, observers
      // included.
      if (const int signal = CRunSignals::Pending()) {
        Stop(CRunStatus::EndSignal(signal));
        return false;
      }
      for (CRunObserver* o : Before) o->BeforeTick(sim);
      if (!Source) {
        sim.Tick();
      } else if (!Source->Step(sim, State)) {
        // The source has already written State, so only the flag is set. The observers' AfterTick
        // is not called for this step.
        Ended = true;
        return false;
      }
      // The first observer to refuse ends the run, and those after it do not see this tick.
      for (CRunObserver* o : Observers)
        if (!o->AfterTick(sim, State)) {
          Ended = true;
          return false;
        }
    }
  } catch (const CRobotFault& fault) {
    // That robot has no plug-in now: the run cannot go on.
    Stop(FaultStatus(fault));
    return false;
  }
  return true;
}

void CRun::Stop(const CRunStatus& status) {
  if (Ended) return;
  Ended = true;
  State = status;
}

void CRun::End() {
  // Without a simulation the call is not used up, so a later one can still reach the observers.
  if (EndCalled || !Sim) return;
  EndCalled = true;
  for (CRunObserver* o : Observers) o->RunEnded(*Sim, State);
}

void CRun::Release() {
  // Emptied first, so a plug-in that calls exit() during its release reaches no observer.
  Observers.clear();
  Before.clear();
  Sim.reset();
}

void CRun::EndByExit() {
  // Called from exit() inside a plug-in: the observers keep what they have
  // (the trace is closed), the front end says so, and the exit status tells
  // that the run did not finish.
  Watched = nullptr;
  // Stays -1, with an empty label, when there is no simulation to ask.
  const std::ptrdiff_t robot = Sim ? Sim->RobotInCall() : -1;
  const std::string label = robot >= 0 ? PluginLabel(static_cast<std::size_t>(robot)) : "";
  const CRunStatus status = CRunStatus::Failure(
      ERunEnd::PluginExited,
      PluginFaultText(robot, label, "ended the process", Sim ? TickCount() + 1 : 0));
  // Lets Stop replace the status of a run that had already ended, for example when a plug-in exits
  // at its release. Observers already told of the end are not called again.
  Ended = false;
  Stop(status);
  End();
  if (Report) Report->Exited(status);
  // _exit skips the flushing of stdio that exit() does, so buffered output is written here.
  std::fflush(nullptr);
  ::_exit(ExitCode(status));
}
