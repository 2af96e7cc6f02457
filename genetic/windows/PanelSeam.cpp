// The plug-in core's window seam, implemented with the real windows.
#include "PanelSeam.h"

#include "ControlPanelDlg.h"
#include "GeneticRobot.h"
#include "PanelResources.h"
#include "Prompts.h"

void ShowControlPanel(CGeneticRobot& robot) {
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

void PanelUpdateProgress(CControlPanelDlg* panel) {
  if (panel != nullptr) panel->UpdateProgress();
}

void PanelUpdateStatistics(CControlPanelDlg* panel) {
  if (panel != nullptr) panel->UpdateStatistics();
}

void PanelClose(CControlPanelDlg* panel) {
  if (panel != nullptr) panel->Close();
}

void PluginBeep() { MessageBeep(0); }
