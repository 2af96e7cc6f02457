// What the survival plug-in core calls in its window layer: the monitor.
// The window target implements these; NoWindows.cpp makes them no-ops.
#pragma once

class CSurvivalPlugin;
class CSurvivalDlg;

// Creates the monitor once into plugin.Monitor, shows it, then refreshes it.
void ShowSurvivalMonitor(CSurvivalPlugin& plugin);
// Writes the plug-in's current state into an existing monitor.
void MonitorRefresh(CSurvivalDlg* monitor);
// Destroys a monitor (null is allowed); used when the library destroys its objects.
void DestroySurvivalMonitor(CSurvivalDlg* monitor);
