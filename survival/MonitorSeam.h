// What the survival plug-in core asks of its window layer: the monitor. The
// core calls the functions below; they go to the seam in force, which is set
// at run time: by default one that does nothing (no monitor), and the window
// library installs its own when it is loaded with the plug-in.
#pragma once

#include "Seam.h"

class CSurvivalPlugin;
class CSurvivalDlg;

// The window layer's side; this base does nothing. Implementations live as
// long as the process (see CSeam), so the destructor is not virtual.
class CMonitorSeam {
 public:
  // Creates the monitor once into plugin.Monitor, shows it, then refreshes it.
  virtual void Show(CSurvivalPlugin& plugin);
  // Writes the plug-in's current state into an existing monitor.
  virtual void Refresh(CSurvivalDlg* monitor);
  // Destroys a monitor (null is allowed); used when the library destroys its objects.
  virtual void Destroy(CSurvivalDlg* monitor);
};

// Installs seam (null: the one that does nothing); returns the seam it
// replaces, null for the default.
inline CMonitorSeam* SetMonitorSeam(CMonitorSeam* seam) {
  return CSeam<CMonitorSeam>::Install(seam);
}
// Installs a seam for a scope (a test) and restores the previous one.
using CMonitorSeamScope = CSeamScope<CMonitorSeam>;

// The core's calls, through the seam in force.
inline void ShowSurvivalMonitor(CSurvivalPlugin& plugin) {
  CSeam<CMonitorSeam>::Current().Show(plugin);
}
inline void MonitorRefresh(CSurvivalDlg* monitor) {
  CSeam<CMonitorSeam>::Current().Refresh(monitor);
}
inline void DestroySurvivalMonitor(CSurvivalDlg* monitor) {
  CSeam<CMonitorSeam>::Current().Destroy(monitor);
}
