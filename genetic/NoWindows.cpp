// The window layer of a build without windows: every call does nothing.
#include "PanelSeam.h"

void ShowControlPanel(CGeneticRobot&) {}
void PanelUpdateProgress(CControlPanelDlg*) {}
void PanelUpdateStatistics(CControlPanelDlg*) {}
void PanelClose(CControlPanelDlg*) {}
void PluginBeep() {}
