/*
 * Turns the argument list into a CConsoleOptions in one pass from left to right, which ends early
 * at a help request or the first mistake. OptionValue recognises both spellings of an option and
 * moves the shared index past a separate value, so the loop sees option names only. A repeated
 * option overrides the earlier one. Nothing is printed here: the outcome is left in Action and
 * Error.
 */
#include "ConsoleOptions.h"

#include <cstring>

#include "LineSettings.h"

namespace {

// A decimal baud rate from 1 to 99999999, digits only.
bool ParseBaud(const char* text, std::uint32_t& baud) {
  const std::size_t length = std::strlen(text);
  // Eight digits at most keep the sum below from overflowing: 99999999 is far under the 32-bit
  // limit of 4294967295. Leading zeros count as digits, so 000009600 is refused.
  if (length == 0 || length > 8) return false;
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < length; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    value = value * 10 + static_cast<std::uint32_t>(text[i] - '0');
  }
  if (value == 0) return false;
  baud = value;
  return true;
}

// Starts from fresh options, so a device or baud rate parsed before the mistake is not carried
// into the result.
CConsoleOptions UsageError(std::string error) {
  CConsoleOptions options;
  options.Action = CConsoleOptions::ACTION_USAGE_ERROR;
  options.Error = std::move(error);
  return options;
}

// "--name VALUE" or "--name=VALUE": the value, or nullptr if argv[i] isn't this option.
const char* OptionValue(const char* name, int argc, const char* const* argv, int& i,
                        bool& missing) {
  const std::size_t length = std::strlen(name);
  const char* arg = argv[i];
  missing = false;
  if (std::strncmp(arg, name, length) != 0) return nullptr;
  if (arg[length] == '=') return arg + length + 1;
  // The name is only a prefix of a longer word, as --port is of --portable; that is no match and
  // ends as an unknown argument.
  if (arg[length] != '\0') return nullptr;
  if (i + 1 >= argc) {
    // Tells a known option without its value apart from a plain mismatch, since both return
    // nullptr.
    missing = true;
    return nullptr;
  }
  return argv[++i];
}

}  // namespace

CConsoleOptions ParseConsoleOptions(int argc, const char* const* argv, std::uint32_t defaultBaud) {
  CConsoleOptions options;
  options.BaudRate = defaultBaud;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    bool missing = false;
    // Whichever comes first decides: --help --bogus gives help, --bogus --help a usage error.
    if (arg == "--help" || arg == "-h") {
      options.Action = CConsoleOptions::ACTION_HELP;
      return options;
    }
    if (const char* port = OptionValue("--port", argc, argv, i, missing)) {
      // Reached by --port= as well. An empty Device means the fixed port, so letting it through
      // would silently open that one.
      if (*port == '\0') return UsageError("--port needs a device path");
      options.Device = port;
      continue;
    }
    // Has to be tested before the next OptionValue call, which resets the flag.
    if (missing) return UsageError("--port needs a device path");
    if (const char* baud = OptionValue("--baud", argc, argv, i, missing)) {
      if (!ParseBaud(baud, options.BaudRate)) {
        return UsageError("--baud needs a positive whole number, not '" + std::string(baud) + "'");
      }
      if (!IsLineSpeed(options.BaudRate)) {
        return UsageError("unsupported baud rate " + std::string(baud) +
                          " (standard rates from 50 to 4000000, e.g. 9600, 19200, 115200)");
      }
      continue;
    }
    if (missing) return UsageError("--baud needs a number");
    return UsageError("unknown argument '" + arg + "'");
  }
  return options;
}

const char* ConsoleUsage() {
  return "Usage: wirewalk [--port PATH] [--baud N]\n"
         "Drives a Khepera robot over a serial line with a reactive obstacle-avoidance\n"
         "behaviour until it is stopped (Ctrl-C).\n"
         "\n"
         "  --port PATH  serial device to use, e.g. /dev/ttyUSB0 (default /dev/ttyS1)\n"
         "  --baud N     line speed in baud, a standard rate (default 9600)\n"
         "  --help       print this help and exit\n"
         "\n"
         "Without arguments it opens /dev/ttyS1 at 9600 baud: 8 data bits, no parity,\n"
         "one stop bit, no flow control.\n"
         "Exit status: 1 when the port can't be set up or the device goes away,\n"
         "2 for a wrong command line (an unsupported baud rate included).\n";
}
