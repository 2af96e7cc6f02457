// What the plug-in core asks of its window layer: the control panel and the
// beep. The core calls the functions below; they go to the seam in force,
// which is set at run time: by default one that does nothing (no windows),
// and the window library installs its own when it is loaded with the plug-in.
#pragma once

#include "Seam.h"

class CGeneticRobot;
class CControlPanelDlg;

// The window layer's side; this base does nothing. Implementations live as
// long as the process (see CSeam), so the destructor is not virtual.
class CPanelSeam {
 public:
  // Creates the panel once into robot.ControlPanel, then shows it.
  virtual void Show(CGeneticRobot& robot);
  // Refreshes generation, individual and run of an open panel.
  virtual void UpdateProgress(CControlPanelDlg* panel);
  // Refreshes the statistics of an open panel (and its genome map).
  virtual void UpdateStatistics(CControlPanelDlg* panel);
  // Closes the panel and its genome map; clears the robot's ControlPanel.
  virtual void Close(CControlPanelDlg* panel);
  // The default system sound that marks a completed generation.
  virtual void Beep();
};

// Installs seam (null: the one that does nothing); returns the seam it
// replaces, null for the default.
inline CPanelSeam* SetPanelSeam(CPanelSeam* seam) { return CSeam<CPanelSeam>::Install(seam); }
// Installs a seam for a scope (a test) and restores the previous one.
using CPanelSeamScope = CSeamScope<CPanelSeam>;

// The core's calls, through the seam in force.
inline void ShowControlPanel(CGeneticRobot& robot) { CSeam<CPanelSeam>::Current().Show(robot); }
inline void PanelUpdateProgress(CControlPanelDlg* panel) {
  CSeam<CPanelSeam>::Current().UpdateProgress(panel);
}
inline void PanelUpdateStatistics(CControlPanelDlg* panel) {
  CSeam<CPanelSeam>::Current().UpdateStatistics(panel);
}
inline void PanelClose(CControlPanelDlg* panel) { CSeam<CPanelSeam>::Current().Close(panel); }
inline void PluginBeep() { CSeam<CPanelSeam>::Current().Beep(); }
