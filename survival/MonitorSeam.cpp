#include "MonitorSeam.h"

// No windows: no monitor to show, refresh or destroy.
void CMonitorSeam::Show(CSurvivalPlugin&) {}
void CMonitorSeam::Refresh(CSurvivalDlg*) {}
void CMonitorSeam::Destroy(CSurvivalDlg*) {}
