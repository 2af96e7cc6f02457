/*
 * Puts one robot's state into rich text for a label: pose, a table of sensors and a few counters.
 * RobotPanelText builds the text, and ShowRobot picks the robot or falls back to a hint. The text
 * is a snapshot, so ShowRobot has to be called again whenever the robot has moved.
 */
#include "RobotPanel.h"

#include "Trace.h"

namespace {

// Indexed by sensor number, so the order must match that of CRobot's Sensors.
const char* const kSensorNames[kSensorCount] = {"left",     "left 45", "front-left", "front-right",
                                                "right 45", "right",   "rear-right", "rear-left"};

QString Number(double v, int decimals = 3) {
  return v == kNoObstacle ? QString("none") : QString::number(v, 'f', decimals);
}

}  // namespace

QString RobotPanelText(const CRobot& r, std::size_t index, const std::string& identity) {
  // The identity is escaped because the label reads its text as HTML. It is filled in last, so a
  // "%1" within it stays as it is.
  QString text = QString("<b>robot %1</b><br>%2<br><br>")
                     .arg(index)
                     .arg(QString::fromLocal8Bit(identity.c_str()).toHtmlEscaped());
  text += QString("world: x %1, z %2, heading %3&deg;<br>")
              .arg(Number(r.Center.X))
              .arg(Number(r.Center.Z))
              .arg(Number(WrapDegrees(r.Start.Heading + r.Body.rotY), 1));
  // The body's own pose, with neither the start's heading added nor the angle wrapped as above.
  text += QString("plug-in pose: x %1, z %2, rot_y %3<br><br>")
              .arg(Number(r.Body.x))
              .arg(Number(r.Body.z))
              .arg(Number(r.Body.rotY, 1));
  text += "<table><tr><th align=left>sensor</th><th>distance</th><th>light</th></tr>";
  for (int s = 0; s < kSensorCount; ++s)
    text += QString("<tr><td>%1 %2</td><td align=right>%3</td><td align=right>%4</td></tr>")
                .arg(s)
                .arg(kSensorNames[s])
                .arg(Number(r.Sensors[s].distance))
                .arg(Number(r.Sensors[s].light, 2));
  text += "</table><br>";
  text += QString("distance %1, bumps %2, returns to the start %3")
              .arg(Number(r.Travelled, 2))
              .arg(r.Bumps)
              .arg(r.Returns);
  return text;
}

CRobotPanel::CRobotPanel(QWidget* parent) : QLabel(parent) {
  setObjectName("robotPanel");
  setTextFormat(Qt::RichText);
  setAlignment(Qt::AlignTop | Qt::AlignLeft);
  setMargin(8);
  setFixedWidth(270);
  setWordWrap(true);
  setTextInteractionFlags(Qt::TextSelectableByMouse);
}

void CRobotPanel::ShowRobot(const CSimulation* sim, int index, const std::string& identity) {
  // The view's -1 for no selection ends here too.
  if (!sim || index < 0 || static_cast<std::size_t>(index) >= sim->RobotCount()) {
    setText("Click a robot to see its sensors, pose and plug-in here.");
    return;
  }
  setText(RobotPanelText(sim->Robot(static_cast<std::size_t>(index)),
                         static_cast<std::size_t>(index), identity));
}
