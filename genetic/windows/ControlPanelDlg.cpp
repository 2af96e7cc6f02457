/*
 * Shows the robot's population in a dialog and lets the user change it there. The constructor
 * binds the buttons and edits to handlers, which act directly on Robot and its population. Typed
 * parameters are the exception: they stay in the edits until OnApply checks and stores them, or
 * until Reset reloads the stored ones through ShowParameters. Figures reach the labels when
 * UpdateProgress or UpdateStatistics is called. The panel lives on the heap and deletes itself in
 * Close.
 */
#include "ControlPanelDlg.h"

#include <cstdio>
#include <cstdlib>

#include "GeneticRobot.h"
#include "GenomeMapDlg.h"
#include "IndividualFile.h"
#include "PanelResources.h"

CControlPanelDlg::CControlPanelDlg(CGeneticRobot* robot, CControlPanelDlg** ownerSlot)
    : CDialog(IDD_CONTROL_PANEL), OwnerSlot(ownerSlot), Robot(robot) {
  BindCommand(IDC_APPLY, BN_CLICKED, [this] { OnApply(); });
  BindCommand(IDC_RESET, BN_CLICKED, [this] { ShowParameters(); });
  for (int id : {IDC_CROSSOVER, IDC_CROSSOVER_MUTATION, IDC_MUTATION, IDC_INDIVIDUALS,
                 IDC_MAX_LIFETIME, IDC_RUNS, IDC_MAX_RUNTIME}) {
    BindCommand(id, EN_CHANGE, [this] { OnParameterChanged(); });
  }
  BindCommand(IDC_RESET_ALL, BN_CLICKED, [this] { OnResetAll(); });
  BindCommand(IDC_MUTATE_ALL, BN_CLICKED, [this] { OnMutateAll(); });
  BindCommand(IDC_SHOW_INDIVIDUALS, BN_CLICKED, [this] { OnShowIndividuals(); });
  BindCommand(IDC_KILL, BN_CLICKED, [this] { OnKill(); });
  BindCommand(IDC_PING, BN_CLICKED, [this] { OnPing(); });
  BindCommand(IDC_SAVE_BEST, BN_CLICKED, [this] { OnSaveBest(); });
  BindCommand(IDC_LOAD_ONE, BN_CLICKED, [this] { OnLoadOne(); });
  BindCommand(IDC_LOAD_ALL, BN_CLICKED, [this] { OnLoadAll(); });
}

bool CControlPanelDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  UpdateStatistics();
  ShowParameters();
  CheckDlgButton(IDC_PING, Robot->PingOnGeneration ? BST_CHECKED : BST_UNCHECKED);
  return true;
}

// Rounds to three decimals, so 0.0016 shows as 0.002. Even the largest double needs little more
// than 300 characters here, well within the buffer.
void CControlPanelDlg::SetFixed3(int id, double value) {
  char text[512];
  std::snprintf(text, sizeof text, "%.3f", value);
  SetDlgItemText(id, text);
}

// Generation, Current and RunsDone count from zero but are shown from one. Without a current
// member the run reads 1.
void CControlPanelDlg::UpdateProgress() {
  const CPopulation& population = Robot->Population;
  SetDlgItemInt(IDC_GENERATION, population.Generation + 1);
  SetDlgItemInt(IDC_INDIVIDUAL, population.Current + 1);
  const CIndividual* current = population.Member(population.Current);
  SetDlgItemInt(IDC_RUN, (current != nullptr ? current->RunsDone : 0) + 1);
}

void CControlPanelDlg::UpdateStatistics() {
  UpdateProgress();
  const CPopulation& population = Robot->Population;
  SetFixed3(IDC_AVERAGE, population.Average);
  SetFixed3(IDC_SDEV, population.SDev);
  SetFixed3(IDC_HALF_AVERAGE, population.BetterHalfAverage);
  SetFixed3(IDC_HALF_SDEV, population.BetterHalfSDev);
  SetFixed3(IDC_MAXIMUM, population.Max);
  RefreshMap();
}

void CControlPanelDlg::ShowParameters() {
  const CPopulation& population = Robot->Population;
  SetFixed3(IDC_CROSSOVER, population.CrossoverRate);
  SetFixed3(IDC_CROSSOVER_MUTATION, population.CrossoverMutationsRate);
  SetFixed3(IDC_MUTATION, population.MutationsRate);
  SetDlgItemInt(IDC_INDIVIDUALS, population.Individuals);
  SetDlgItemInt(IDC_RUNS, population.Runs);
  SetDlgItemInt(IDC_MAX_RUNTIME, population.MaxRuntime);
  SetDlgItemInt(IDC_MAX_LIFETIME, population.MaxAge);
  // After the edits' change notifications, which enabled both.
  EnableDlgItem(IDC_APPLY, false);
  EnableDlgItem(IDC_RESET, false);
}

void CControlPanelDlg::OnParameterChanged() {
  EnableDlgItem(IDC_APPLY, true);
  EnableDlgItem(IDC_RESET, true);
}

bool CControlPanelDlg::ApplyRate(int id, double& target, const char* message) {
  const double value = DecimalAtof(GetDlgItemText(id).c_str());
  // Written as a negated range test so that a NaN, for which both comparisons are false, is
  // refused too. Both bounds are valid, and target keeps its old value on failure.
  if (!(value >= 0.0 && value <= 1.0)) {
    MessageBox(message);
    return false;
  }
  target = value;
  return true;
}

bool CControlPanelDlg::ApplyCount(int id, int& target, const char* message) {
  bool translated = false;
  // Read as signed, so that "-5" arrives as -5 and fails the test for at least 1, with the same
  // message as text that is no number.
  const int value = GetDlgItemInt(id, &translated, true);
  if (!translated || value < 1) {
    MessageBox(message);
    return false;
  }
  target = value;
  return true;
}

void CControlPanelDlg::OnApply() {
  CPopulation& p = Robot->Population;
  // One at a time in this order; each valid value is stored at once.
  const bool valid =
      ApplyRate(IDC_CROSSOVER, p.CrossoverRate, "CrossoverRate is invalid!") &&
      ApplyRate(IDC_CROSSOVER_MUTATION, p.CrossoverMutationsRate,
                "CrossoverMutationsRate is invalid!") &&
      ApplyRate(IDC_MUTATION, p.MutationsRate, "MutationsRate is invalid!") &&
      ApplyCount(IDC_INDIVIDUALS, p.Individuals, "Number of Individuals is invalid!") &&
      ApplyCount(IDC_RUNS, p.Runs, "Number of Runs is invalid!") &&
      ApplyCount(IDC_MAX_RUNTIME, p.MaxRuntime, "Max Runtime is invalid!") &&
      ApplyCount(IDC_MAX_LIFETIME, p.MaxAge, "Max Age is invalid!");
  // The && chain stops at the first invalid edit, so one message appears and later edits aren't
  // read. With crossover 0.3, crossover/mutation 0.001 and mutation 2, the first two are stored
  // and the third keeps its old value. Both buttons stay enabled for another try.
  if (!valid) return;
  EnableDlgItem(IDC_APPLY, false);
  EnableDlgItem(IDC_RESET, false);
}

void CControlPanelDlg::RefreshMap() {
  if (GenomeMap != nullptr) GenomeMap->Refresh();
}

void CControlPanelDlg::OnResetAll() {
  CPopulation& population = Robot->Population;
  // Bounded by Count, the members there are; Apply writes a new number to Individuals alone.
  for (int m = 0; m < population.Count; ++m) {
    if (CIndividual* member = population.Member(m)) member->Reset();
  }
  RefreshMap();
}

void CControlPanelDlg::OnMutateAll() {
  CPopulation& population = Robot->Population;
  for (int m = 0; m < population.Count; ++m) {
    CIndividual* member = population.Member(m);
    if (member == nullptr) continue;
    // The statistics were earned with the old genes, so they are cleared along with the change,
    // even for a member without a genome.
    member->ResetStats();
    if (member->Genome != nullptr) member->Genome->MutateWithRate(0.01);
  }
  RefreshMap();
}

void CControlPanelDlg::OnShowIndividuals() {
  if (GenomeMap != nullptr) {
    GenomeMap->ShowWindow(SW_SHOWNORMAL);
    return;
  }
  // The map gets the address of GenomeMap and clears it when it closes. Deleting it after a failed
  // Create doesn't go through Close, so the pointer is cleared by hand below.
  GenomeMap = new CGenomeMapDlg(&Robot->Population, &GenomeMap);
  if (!GenomeMap->Create(IDD_GENOME_MAP, nullptr)) {
    delete GenomeMap;
    GenomeMap = nullptr;
  }
}

// Just raises a flag, which the robot takes up at its next step.
void CControlPanelDlg::OnKill() { Robot->KillRequested = true; }

void CControlPanelDlg::OnPing() {
  Robot->PingOnGeneration = IsDlgButtonChecked(IDC_PING) == BST_CHECKED;
}

// The map goes first because its Close writes null into this object's GenomeMap. The owner's
// pointer is cleared before the delete so that it never dangles; no member may be used after that,
// by this method or its caller.
void CControlPanelDlg::Close() {
  if (GenomeMap != nullptr) GenomeMap->Close();
  DestroyWindow();
  if (OwnerSlot != nullptr) *OwnerSlot = nullptr;
  delete this;
}
