/*
 * Stands in for the window layer in tests: each call the core makes through the panel seam adds an
 * event to one shared record, which tests can count and clear.
 */
#include "RecordingPanel.h"

#include <algorithm>

#include "PanelSeam.h"
#include "TempDir.h"

int CPanelRecord::Count(const std::string& event) const {
  return static_cast<int>(std::count(Events.begin(), Events.end(), event));
}

CPanelRecord& PanelRecord() {
  static CPanelRecord record;
  return record;
}

namespace {

// The core's tests see their window layer as this recorder, installed when
// the test program starts.
class CRecordingPanel final : public CPanelSeam {
 public:
  void Show(CGeneticRobot& robot) override {
    PanelRecord().Events.push_back("show");
    PanelRecord().LastShown = &robot;
  }
  void UpdateProgress(CControlPanelDlg*) override { PanelRecord().Events.push_back("progress"); }
  void UpdateStatistics(CControlPanelDlg*) override {
    PanelRecord().Events.push_back("statistics");
  }
  void Close(CControlPanelDlg*) override { PanelRecord().Events.push_back("close"); }
  void Beep() override {
    CPanelRecord& record = PanelRecord();
    record.Events.push_back("beep");
    record.CsvLinesAtBeep.push_back(record.CsvPath.empty() ? 0 : ReadLines(record.CsvPath).size());
  }
};

CRecordingPanel Recorder;
// The initializer performs the installation at program start. Recorder is defined above it because
// objects in one source file are initialized in order.
[[maybe_unused]] const bool Installed = (SetPanelSeam(&Recorder), true);

}  // namespace
