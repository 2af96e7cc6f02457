// The control panel's individual-file buttons: save the best member, load
// into the last member, load into every member.
#include <string>

#include "ControlPanelDlg.h"
#include "FileDialog.h"
#include "GeneticRobot.h"
#include "PopulationFiles.h"

namespace {

constexpr const char* kFilter = "CSV (*.csv)|*.csv|All Files (*.*)|*.*||";

}  // namespace

void CControlPanelDlg::OnSaveBest() {
  CFileDialog dialog(false, nullptr, nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, kFilter,
                     nullptr);
  if (dialog.DoModal() != IDOK) return;
  // A file that can't be written is simply not written.
  SaveBestIndividual(Robot->Population, dialog.GetPathName());
}

bool CControlPanelDlg::LoadOne() {
  CFileDialog dialog(true, nullptr, nullptr, 0, kFilter, nullptr);
  if (dialog.DoModal() != IDOK) return false;
  CRobotPopulation& population = Robot->Population;
  CRobotIndividual* last = population.RobotMember(population.Count - 1);
  if (last == nullptr || last->Genome == nullptr) return false;
  if (!LoadIntoLastIndividual(population, dialog.GetPathName())) {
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
  CopyLastIntoAll(Robot->Population);
  RefreshMap();
}
