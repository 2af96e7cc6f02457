// The monitor seam for a build without windows: there is no monitor to show.
#include "MonitorSeam.h"

void ShowSurvivalMonitor(CSurvivalPlugin&) {}
void MonitorRefresh(CSurvivalDlg*) {}
void DestroySurvivalMonitor(CSurvivalDlg*) {}
