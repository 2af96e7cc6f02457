// The host's side of the robot's serial protocol for a drive: the commands a
// step uses (N, O, H, D) and the speed profile (J) over the console's serial
// port, each reply awaited for at most a second. A command that fails says
// which command it was and what came back.
#pragma once

#include <cstdint>
#include <string>

#include "Khepera.h"
#include "SerialPort.h"

inline constexpr int kReplyMs = 1000;

class CRobotLine {
 public:
  // Opens the device as wirewalk does (exclusive, raw 8N1 at baud); false
  // with a message.
  bool Open(const std::string& device, std::uint32_t baud, std::string& error);

  bool ConfigureProfile(int maxSpeed, int acceleration);       // J
  bool ReadProximity(std::int32_t* values);                    // N, eight values in sensor order
  bool ReadAmbient(std::int32_t* values);                      // O
  bool ReadCounters(std::int32_t& left, std::int32_t& right);  // H
  bool SetSpeeds(int left, int right);                         // D
  // D,0,0 and its reply within a second; false when it was not acknowledged.
  bool Stop();

  // Why the last command failed: "the robot did not answer N within 1 second",
  // "the robot's reply to N does not parse: \"...\"", "serial device DEV lost: ...".
  const std::string& Error() const { return Why; }
  // Bytes of the last reply on the line, its CR LF included.
  std::size_t ReplyBytes() const;
  // The line went away (a hang-up, the device gone).
  bool Lost() const { return Port.Lost(); }
  const std::string& Device() const { return Port.Device(); }

 private:
  bool Check(bool ok, const char* command);

  CSerialPort Port;
  CKhepera Khepera;
  std::string Why;
};
