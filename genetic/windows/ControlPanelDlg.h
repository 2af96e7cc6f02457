// The "Genetic Algorithm Control Panel": progress, statistics and parameters
// of the learning robot, its population commands and individual files.
#pragma once

#include <string>

#include "Dialog.h"

class CGeneticRobot;
class CGenomeMapDlg;

class CControlPanelDlg : public CDialog {
 public:
  // ownerSlot is the robot's ControlPanel field, cleared when the panel closes.
  CControlPanelDlg(CGeneticRobot* robot, CControlPanelDlg** ownerSlot);

  bool OnInitDialog() override;
  // Escape and the close box close the panel; Enter does nothing.
  void OnCancel() override { Close(); }
  void OnOK() override {}
  void OnForcedClose() override { Close(); }

  void UpdateProgress();
  void UpdateStatistics();
  void ShowParameters();
  void OnParameterChanged();
  void OnApply();
  void OnResetAll();
  void OnMutateAll();
  void OnShowIndividuals();
  void OnKill();
  void OnPing();
  void OnSaveBest();
  void OnLoadOne();
  void OnLoadAll();
  // Closes the genome map and the window, clears the owner slot, deletes this.
  void Close();

  CControlPanelDlg** OwnerSlot;
  CGenomeMapDlg* GenomeMap = nullptr;
  CGeneticRobot* Robot;

 private:
  // OnLoadOne's work: true when every gene was read.
  bool LoadOne();
  void RefreshMap();
  void SetFixed3(int id, double value);
  // Stores a valid edit into target; else shows message and returns false.
  bool ApplyRate(int id, double& target, const char* message);
  bool ApplyCount(int id, int& target, const char* message);
};
