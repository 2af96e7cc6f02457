// The window seam as a recorder, installed for the whole test program: what
// the core asked of its window layer.
#pragma once

#include <string>
#include <vector>

class CGeneticRobot;

struct CPanelRecord {
  std::vector<std::string> Events;  // "show", "progress", "statistics", "close", "beep"
  // Lines of the CSV log at each beep (the row must not be there yet).
  std::vector<std::size_t> CsvLinesAtBeep;
  std::string CsvPath;  // set by the test to observe the log at beeps
  CGeneticRobot* LastShown = nullptr;
  void Clear() { *this = CPanelRecord(); }
  int Count(const std::string& event) const;
};

CPanelRecord& PanelRecord();
