// The survival core's monitor seam with the real window, installed when the
// library that holds it is loaded.
#include "MonitorResources.h"
#include "MonitorSeam.h"
#include "SurvivalDlg.h"
#include "SurvivalPlugin.h"

namespace {

class CMonitorWindows final : public CMonitorSeam {
 public:
  void Show(CSurvivalPlugin& plugin) override {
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
  void Refresh(CSurvivalDlg* monitor) override {
    if (monitor != nullptr && CDialog::IsLive(monitor)) monitor->Refresh();
  }
  void Destroy(CSurvivalDlg* monitor) override {
    // The library's exit may already have taken the window with its template.
    if (monitor != nullptr && CDialog::IsLive(monitor)) delete monitor;
  }
};

// Never destroyed (it has nothing to destroy), so the core may call it
// until the very end, from its own static destructors too.
CMonitorWindows Windows;
[[maybe_unused]] const bool Installed = (SetMonitorSeam(&Windows), true);

}  // namespace
