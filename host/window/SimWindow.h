// The simulation's main window: the arena view, play and pause (Space),
// one step (Right), a speed from real time to as fast as the machine goes,
// reset, the plug-in's identity and "Show Panel", File menu entries to open a
// world and load a plug-in, and a status bar with tick, time and rate.
// Ticks run on this (the user-interface) thread in timer-driven batches, so
// the plug-ins' windows and Step interleave; drawing has its own steady
// frame timer.
#pragma once

#include <QElapsedTimer>
#include <QMainWindow>
#include <QTimer>
#include <memory>
#include <string>
#include <vector>

#include "CommandLine.h"
#include "GenerationLogReader.h"
#include "Run.h"
#include "WorkingDirectory.h"

class CArenaView;
class CFitnessStrip;
class CRobotPanel;
class QLabel;
class QPushButton;
class QSlider;

class CSimWindow : public QMainWindow, private CRunObserver, private CExitReport {
 public:
  explicit CSimWindow(const CGuiOptions& options);
  ~CSimWindow() override;

  // Loads the world and plug-in and creates the robots (in the run folder,
  // which stays the current directory while the window lives); false with
  // a message. The window keeps its previous simulation then.
  bool Load(const std::string& worldFile, const std::string& plugin, std::string& error);

  void RunTicks(long long count);
  void SetPlaying(bool playing);
  bool Playing() const { return TickTimer.isActive(); }
  // Speed step: 0 is real time, the last one as fast as possible.
  void SetSpeed(int step);
  static int SpeedSteps();
  // ShowPanel on every robot's plug-in object.
  void ShowPanels();
  // Releases every plug-in object (their windows close with them).
  void ReleaseAll();
  // After ReleaseAll: removes the run folder when nothing was written into
  // it (and runs/ when the window made it and it is empty now).
  void DropEmptyRunFolder();
  // How a plug-in failed in Step, when one did: the simulation stops then.
  const std::string& PluginFault() const { return Fault; }
  // How the simulation ended: finished while it goes on.
  CRunStatus RunStatus() const { return Run ? Run->Status() : CRunStatus(); }

  // The seed, clock, parameters and files every later Load creates its
  // objects with (each robot's own variables).
  void SetExperiment(const CExperiment& experiment) { Experiment = experiment; }
  // What the last Load's plug-ins ignored of them, one note per robot that did.
  const std::vector<std::string>& ConfigNotes() const { return Notes; }

  CSimulation* Simulation() const { return Run ? &Run->Simulation() : nullptr; }
  const std::string& RunFolder() const { return RunDir; }
  CArenaView* Arena() const { return View; }
  CFitnessStrip* FitnessPlot() const { return Strip; }
  // Draws the window now and returns the picture.
  QImage Snapshot();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void BuildUi();
  void OnTickTimer();
  // Up to count ticks; true when a plug-in failed in them (ShowFault then
  // tells a user who watches).
  bool TickSome(long long count);
  void ShowFault();
  void OnFrame();
  void UpdateStatus();
  // The side panel of the selected robot, and the live fitness plot.
  void ShowSelected();
  void ShowGenerations();
  void Reset();
  void OpenWorld();
  void LoadPlugin();
  // The view's trails and the rate after each tick.
  bool AfterTick(const CSimulation& sim, CRunStatus& status) override;
  // For exit() called by a plug-in while the window ticks: names the
  // plug-in (the process then ends with exit status 1).
  void Exited(const CRunStatus& status) override;

  // Returns to the directory current when the window was made (Started)
  // when the window goes; the window works in its run folder meanwhile.
  // First, so that it goes last, after the plug-in objects.
  CWorkingDirectory Directory;
  std::string Started;
  std::string WorldFile;
  std::string Plugin;
  int TickMs;
  bool Interactive;       // message boxes only when a user watches
  std::string RunDir;     // empty: not made yet, or removed for being empty
  bool MadeRuns = false;  // runs/ was made for it
  std::string Fault;
  std::unique_ptr<CRun> Run;  // the session and the simulation, once loaded
  CExperiment Experiment;
  std::vector<std::string> Notes;
  CArenaView* View = nullptr;
  CRobotPanel* Panel = nullptr;
  CFitnessStrip* Strip = nullptr;
  std::string LogDir;      // robot 0's folder, where its plug-in writes its generation log
  CLogBaseline LogBefore;  // that folder's logs before the robots were made
  QElapsedTimer LogClock;
  QLabel* Identity = nullptr;
  QLabel* SpeedLabel = nullptr;
  QLabel* Status = nullptr;
  QPushButton* PlayButton = nullptr;
  QSlider* Speed = nullptr;
  QTimer TickTimer;
  QTimer FrameTimer;
  QElapsedTimer PlayClock;
  double TicksDue = 0.0;
  long long RateTicks = 0;
  QElapsedTimer RateClock;
  double Rate = 0.0;
  bool RateMeasured = false;
};
