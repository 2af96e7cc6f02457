/*
 * Opens the serial port, sends commands through the Khepera object that shares it, and turns a
 * failure into a sentence kept in Why. A command's yes or no passes through Check, which asks the
 * port's state what went wrong. Open has to succeed before the first command, because it is what
 * hands Khepera the port.
 */
#include "RobotLine.h"

#include <cstring>

#include "WheelStop.h"

bool CRobotLine::Open(const std::string& device, std::uint32_t baud, std::string& error) {
  std::fflush(stdout);
  if (!Port.OpenDevice(device.c_str(), baud)) {
    std::fflush(stdout);
    error = device + ": cannot open the robot's serial line";
    return false;
  }
  Port.SetTimeout(kReplyMs);
  Khepera.SetPort(&Port);
  return true;
}

// Lost is asked before TimedOut, so a line that hung up is reported as lost even if the wait also
// ran out. Success leaves the earlier text in Why.
bool CRobotLine::Check(bool ok, const char* command) {
  if (ok) return true;
  if (Port.Lost()) {
    Why = "serial device " + Port.Device() + " lost: " +
          (Port.LostError() ? std::string(std::strerror(Port.LostError())) : "hung up") +
          " (command " + command + ")";
  } else if (Port.TimedOut()) {
    Why = std::string("the robot did not answer ") + command + " within 1 second";
    if (Khepera.Text()[0] != '\0')
      Why += " (it sent \"" + std::string(Khepera.Text()) + "\" before it stopped)";
  } else {
    Why = std::string("the robot's reply to ") + command + " does not parse: \"" + Khepera.Text() +
          "\"";
  }
  return false;
}

// A reply text of "d" counts as 3 bytes.
std::size_t CRobotLine::ReplyBytes() const { return std::strlen(Khepera.Text()) + 2; }

bool CRobotLine::ConfigureProfile(int maxSpeed, int acceleration) {
  return Check(Khepera.ConfigureSpeedProfile(maxSpeed, acceleration, maxSpeed, acceleration), "J");
}

bool CRobotLine::ReadProximity(std::int32_t* values) {
  return Check(Khepera.ReadProximity(values), "N");
}

bool CRobotLine::ReadAmbient(std::int32_t* values) {
  return Check(Khepera.ReadAmbient(values), "O");
}

bool CRobotLine::ReadCounters(std::int32_t& left, std::int32_t& right) {
  return Check(Khepera.ReadPosition(&left, &right), "H");
}

bool CRobotLine::SetSpeeds(int left, int right) {
  return Check(Khepera.SetSpeed(left, right), "D");
}

bool CRobotLine::Stop() {
  const bool stopped = StopWheels(Port, Khepera, kReplyMs);
  // Whatever timeout StopWheels left on the port, later commands wait kReplyMs again.
  Port.SetTimeout(kReplyMs);
  return Check(stopped, "D,0,0");
}
