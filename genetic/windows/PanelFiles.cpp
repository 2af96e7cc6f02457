// The control panel's individual-file buttons: save the best member, load
// into the last member, load into every member.
#include <string>

#include "ControlPanelDlg.h"
#include "FileDialog.h"
#include "GeneticRobot.h"
#include "IndividualFile.h"

namespace {

constexpr const char* kFilter = "CSV (*.csv)|*.csv|All Files (*.*)|*.*||";

}  // namespace

void CControlPanelDlg::OnSaveBest() {
  CFileDialog dialog(false, nullptr, nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, kFilter,
                     nullptr);
  if (dialog.DoModal() != IDOK) return;
  CRobotIndividual* best = Robot->Population.RobotMember(0);
  if (best == nullptr || best->Genome == nullptr) return;
  // A file that can't be written is simply not written.
  WriteIndividualFile(dialog.GetPathName(), *best->GetWeightGenome());
}

bool CControlPanelDlg::LoadOne() {
  CFileDialog dialog(true, nullptr, nullptr, 0, kFilter, nullptr);
  if (dialog.DoModal() != IDOK) return false;
  CRobotPopulation& population = Robot->Population;
  CRobotIndividual* last = population.RobotMember(population.Count - 1);
  if (last == nullptr || last->Genome == nullptr) return false;
  if (!ReadIndividualFile(dialog.GetPathName(), *last->GetWeightGenome())) {
    const std::string message = "Error while reading file " + dialog.GetPathName() + " !";
    MessageBox(message.c_str());
    return false;
  }
  RefreshMap();
  return true;
}

void CControlPanelDlg::OnLoadOne() { LoadOne(); }

void CControlPanelDlg::OnLoadAll() {
  // Only a complete load is copied into the other members.
  if (!LoadOne()) return;
  CRobotPopulation& population = Robot->Population;
  CWeightGenome* source = population.RobotMember(population.Count - 1)->GetWeightGenome();
  for (int m = 0; m < population.Count - 1; ++m) {
    CRobotIndividual* member = population.RobotMember(m);
    if (member == nullptr || member->Genome == nullptr) continue;
    CWeightGenome* target = member->GetWeightGenome();
    for (int i = 0; i < source->GeneCount; ++i) target->SetGene(i, source->GetGene(i));
  }
  RefreshMap();
}
