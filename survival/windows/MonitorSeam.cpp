// The survival core's monitor seam, implemented with the real window.
#include "MonitorSeam.h"

#include "MonitorResources.h"
#include "SurvivalDlg.h"
#include "SurvivalPlugin.h"

void ShowSurvivalMonitor(CSurvivalPlugin& plugin) {
  if (plugin.Monitor == nullptr) {
    plugin.Monitor = new CSurvivalDlg(&plugin);
  }
  // A monitor whose window the layer closed at shutdown gets a new one.
  if (!plugin.Monitor->HasWindow() && !plugin.Monitor->Create(IDD_SURVIVAL_MONITOR, nullptr)) {
    return;
  }
  plugin.Monitor->ShowWindow(SW_SHOWNORMAL);
  plugin.Monitor->Refresh();
}

void MonitorRefresh(CSurvivalDlg* monitor) {
  if (monitor != nullptr && CDialog::IsLive(monitor)) monitor->Refresh();
}

void DestroySurvivalMonitor(CSurvivalDlg* monitor) {
  // The library's exit may already have taken the window with its template.
  if (monitor != nullptr && CDialog::IsLive(monitor)) delete monitor;
}
