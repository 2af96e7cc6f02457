#include "PanelSeam.h"

// No windows: nothing to show, refresh, close or sound.
void CPanelSeam::Show(CGeneticRobot&) {}
void CPanelSeam::UpdateProgress(CControlPanelDlg*) {}
void CPanelSeam::UpdateStatistics(CControlPanelDlg*) {}
void CPanelSeam::Close(CControlPanelDlg*) {}
void CPanelSeam::Beep() {}
