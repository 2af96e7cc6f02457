// The side panel of the selected robot: its plug-in, its pose in the world
// and in the plug-in's frame, each sensor's distance and light, and its
// bumps and returns to the start.
#pragma once

#include <QLabel>
#include <QString>
#include <string>

#include "Simulation.h"

// The panel's text for robot `index`.
QString RobotPanelText(const CRobot& robot, std::size_t index, const std::string& identity);

class CRobotPanel : public QLabel {
 public:
  explicit CRobotPanel(QWidget* parent = nullptr);
  // Shows robot `index` of `sim` (a hint to click one when there is none).
  void ShowRobot(const CSimulation* sim, int index, const std::string& identity);
};
