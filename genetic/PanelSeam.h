// What the plug-in core calls in its window layer: the control panel and the
// beep. The window target implements these; NoWindows.cpp makes them no-ops.
#pragma once

class CGeneticRobot;
class CControlPanelDlg;

// Creates the panel once into robot.ControlPanel, then shows it.
void ShowControlPanel(CGeneticRobot& robot);
// Refreshes generation, individual and run of an open panel.
void PanelUpdateProgress(CControlPanelDlg* panel);
// Refreshes the statistics of an open panel (and its genome map).
void PanelUpdateStatistics(CControlPanelDlg* panel);
// Closes the panel and its genome map; clears the robot's ControlPanel.
void PanelClose(CControlPanelDlg* panel);
// The default system sound that marks a completed generation.
void PluginBeep();
