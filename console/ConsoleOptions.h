// wirewalk's command line: no arguments for the program's fixed port and baud
// rate, or --port PATH, --baud N, --help and --version for other set-ups.
#pragma once

#include <cstdint>
#include <string>

struct CConsoleOptions {
  enum EAction { ACTION_RUN, ACTION_HELP, ACTION_VERSION, ACTION_USAGE_ERROR };

  EAction Action = ACTION_RUN;
  // Empty: the program's fixed port index.
  std::string Device;
  std::uint32_t BaudRate = 0;
  bool Version = false;  // --version given
  // What was wrong with the command line, for ACTION_USAGE_ERROR.
  std::string Error;
};

// Parses argv[1..argc); defaultBaud applies when --baud is not given.
CConsoleOptions ParseConsoleOptions(int argc, const char* const* argv, std::uint32_t defaultBaud);

// The usage text printed by --help and after a usage error.
const char* ConsoleUsage();
