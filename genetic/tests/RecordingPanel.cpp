#include "RecordingPanel.h"

#include <algorithm>

#include "PanelSeam.h"
#include "TempDir.h"

int SPanelRecord::Count(const std::string& event) const {
  return static_cast<int>(std::count(Events.begin(), Events.end(), event));
}

SPanelRecord& PanelRecord() {
  static SPanelRecord record;
  return record;
}

void ShowControlPanel(CGeneticRobot& robot) {
  PanelRecord().Events.push_back("show");
  PanelRecord().LastShown = &robot;
}
void PanelUpdateProgress(CControlPanelDlg*) { PanelRecord().Events.push_back("progress"); }
void PanelUpdateStatistics(CControlPanelDlg*) { PanelRecord().Events.push_back("statistics"); }
void PanelClose(CControlPanelDlg*) { PanelRecord().Events.push_back("close"); }
void PluginBeep() {
  SPanelRecord& record = PanelRecord();
  record.Events.push_back("beep");
  record.CsvLinesAtBeep.push_back(record.CsvPath.empty() ? 0 : ReadLines(record.CsvPath).size());
}
