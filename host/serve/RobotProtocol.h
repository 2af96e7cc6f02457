// The robot's side of the serial protocol: one command line in, one reply
// line out, answered by the register command set of the simulated Khepera.
// A line that is not a command, or whose arguments don't fit it, gets the
// error reply "?,REASON" and changes nothing.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "RegisterKhepera.h"

class CRobotProtocol {
 public:
  // Longest command line the robot takes, without its line feed.
  static constexpr std::size_t kMaxLine = 1023;

  // The reasons of the error reply.
  static constexpr const char* kUnknown = "unknown";          // not a command letter
  static constexpr const char* kArguments = "arguments";      // wrong or refused arguments
  static constexpr const char* kOverlong = "overlong";        // more than kMaxLine characters
  static constexpr const char* kUnavailable = "unavailable";  // nothing in the world to do it

  explicit CRobotProtocol(CRegisterKhepera& commands) : Commands(commands) {}

  // The reply to one line given without its line feed; a carriage return at
  // its end is dropped. The reply ends with carriage return and line feed.
  std::string Answer(std::string_view line);

  static std::string ErrorReply(const char* reason);

 private:
  CRegisterKhepera& Commands;
};
