// The plug-in core's window seam with the real windows, installed when the
// library that holds them is loaded.
#include "ControlPanelDlg.h"
#include "GeneticRobot.h"
#include "PanelResources.h"
#include "PanelSeam.h"
#include "Prompts.h"

namespace {

class CPanelWindows final : public CPanelSeam {
 public:
  void Show(CGeneticRobot& robot) override {
    if (robot.ControlPanel != nullptr) {
      robot.ControlPanel->ShowWindow(SW_SHOWNORMAL);
      return;
    }
    robot.ControlPanel = new CControlPanelDlg(&robot, &robot.ControlPanel);
    if (!robot.ControlPanel->Create(IDD_CONTROL_PANEL, nullptr)) {
      // No window can be had (no widget application): no panel.
      delete robot.ControlPanel;
      robot.ControlPanel = nullptr;
    }
  }
  void UpdateProgress(CControlPanelDlg* panel) override {
    if (panel != nullptr) panel->UpdateProgress();
  }
  void UpdateStatistics(CControlPanelDlg* panel) override {
    if (panel != nullptr) panel->UpdateStatistics();
  }
  void Close(CControlPanelDlg* panel) override {
    if (panel != nullptr) panel->Close();
  }
  void Beep() override { MessageBeep(0); }
};

// Never destroyed (it has nothing to destroy), so the core may call it
// until the very end, from its own static destructors too.
CPanelWindows Windows;
[[maybe_unused]] const bool Installed = (SetPanelSeam(&Windows), true);

}  // namespace
