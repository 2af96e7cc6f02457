/*
 * Writes a plug-in's network, trial and population state as text into the fields of a dialog.
 * Refresh reads everything anew from the plug-in on each call and keeps no copy, so it can run
 * after any change. The plug-in and its dialog point at each other, and the destructor undoes the
 * plug-in's side of that link.
 */
#include "SurvivalDlg.h"

#include <cstdio>

#include "MonitorResources.h"
#include "SurvivalPlugin.h"

CSurvivalDlg::CSurvivalDlg(CSurvivalPlugin* plugin)
    : CDialog(IDD_SURVIVAL_MONITOR), Plugin(plugin) {}

CSurvivalDlg::~CSurvivalDlg() {
  // The comparison keeps a dialog that is no longer the plug-in's current one from clearing the
  // pointer to its successor.
  if (Plugin != nullptr && Plugin->Monitor == this) Plugin->Monitor = nullptr;
}

void CSurvivalDlg::SetReal(int id, double value) {
  // Large enough for any double: the longest has 309 digits before the point, plus sign, point and
  // five decimals.
  char text[512];
  std::snprintf(text, sizeof text, "%.5f", value);
  SetDlgItemText(id, text);
}

void CSurvivalDlg::Refresh() {
  if (Plugin == nullptr) return;
  const CNeuralNet& net = Plugin->Network;
  for (unsigned i = 1; i <= 8; ++i) {
    const double input = net.GetInput(i);
    const int id = IDC_INPUT_1 + static_cast<int>(i - 1);
    // An exact comparison: 1000000.5 is still printed as a number.
    if (input == 1000000.0) {
      SetDlgItemText(id, "-");
    } else {
      SetReal(id, input);
    }
  }
  SetReal(IDC_OUTPUT_1, net.GetOutput(1));
  SetReal(IDC_OUTPUT_1 + 1, net.GetOutput(2));
  // The ids of this row are not consecutive: weight 1 is 16016, weight 2 is 16024. WeightFieldId
  // bridges the gap.
  for (unsigned i = 1; i <= 8; ++i)
    SetReal(WeightFieldId(static_cast<int>(i), 1), net.GetWeight(i, 1));
  SetReal(IDC_WEIGHT_9_1, net.GetWeight(9, 1));
  SetReal(IDC_WEIGHT_9_1 + 1, net.GetWeight(10, 1));
  for (unsigned i = 1; i <= 8; ++i)
    SetReal(WeightFieldId(static_cast<int>(i), 2), net.GetWeight(i, 2));
  SetReal(IDC_WEIGHT_9_2, net.GetWeight(9, 2));
  SetReal(IDC_WEIGHT_9_2 + 1, net.GetWeight(10, 2));

  SetReal(IDC_BEE_LINE, Plugin->BeeLineDistance);
  SetReal(IDC_WAY, Plugin->WayCompleted);
  SetReal(IDC_FITNESS, Plugin->Population.GetFitness(Plugin->CurrentIndividual));
  // A plug-in without a body record shows a position of zero.
  const BodyRecord* body = Plugin->Body;
  SetReal(IDC_POSITION_X, body != nullptr ? body->x : 0.0);
  SetReal(IDC_POSITION_Y, body != nullptr ? body->y : 0.0);
  SetReal(IDC_POSITION_Z, body != nullptr ? body->z : 0.0);
  SetDlgItemInt(IDC_LIFETIME, Plugin->Lifetime);
  // Individuals are counted from 0 inside and from 1 on screen.
  SetDlgItemInt(IDC_INDIVIDUAL, Plugin->CurrentIndividual + 1);
  SetDlgItemInt(IDC_GENERATION, Plugin->Generation);
  // Field numbers start at 1 and population indices at 0, so n = 2 writes individual 1 into field
  // 16043.
  for (int n = 1; n <= 20; ++n) SetReal(FitnessFieldId(n), Plugin->Population.GetFitness(n - 1));
  for (int n = 1; n <= 20; ++n)
    SetDlgItemInt(IDC_RANK_1 + (n - 1), Plugin->Population.GetRank(n - 1));
}
