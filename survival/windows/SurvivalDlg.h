// The survival monitor "Khepera Surviving": the network's inputs, outputs
// and weights, the trial's measures and every individual's fitness and rank.
// Closing it only hides it.
#pragma once

#include "Dialog.h"

class CSurvivalPlugin;

class CSurvivalDlg : public CDialog {
 public:
  explicit CSurvivalDlg(CSurvivalPlugin* plugin);
  // Clears the plug-in's pointer when it still points here.
  ~CSurvivalDlg() override;

  // Writes the 79 value fields from the plug-in's state.
  void Refresh();

  CSurvivalPlugin* Plugin;

 private:
  void SetReal(int id, double value);
};
