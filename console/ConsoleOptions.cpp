/*
 * Turns wirewalk's arguments into a CConsoleOptions whose Action tells the caller what to do next.
 * One option table serves both parsing and the help text. Its handlers write straight into the
 * options object being filled, and each returns an empty string to accept a value or a message to
 * refuse it.
 */
#include "ConsoleOptions.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "LineSettings.h"
#include "OptionTable.h"

namespace {

// A decimal baud rate from 1 to 99999999, digits only.
bool ParseBaud(const char* text, std::uint32_t& baud) {
  const std::size_t length = std::strlen(text);
  // Eight digits reach at most 99999999, well inside 32 bits, so the sum below can't wrap. Leading
  // zeros count too: "000009600" has nine characters and is refused.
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

// The handlers hold o by reference, so the table must not be used after o is gone.
COptionTable ConsoleTable(CConsoleOptions& o) {
  COptionTable t(
      "Usage: wirewalk [--port PATH] [--baud N]\n"
      "Drives a Khepera robot over a serial line with a reactive obstacle-avoidance\n"
      "behaviour until it is stopped (Ctrl-C).\n"
      "\n",
      "\n"
      "Without arguments it opens /dev/ttyS1 at 9600 baud: 8 data bits, no parity,\n"
      "one stop bit, no flow control.\n"
      "Exit status: 1 when the port can't be set up or the device goes away,\n"
      "2 for a wrong command line (an unsupported baud rate included).\n");
  t.Unknown([](const std::string& arg) { return "unknown argument '" + arg + "'"; })
      .ValuesAfterEquals()
      .Value(
          "--port",
          [&o](const std::string& port) {
            // An empty Device means the fixed port, so an explicit empty path has to be refused
            // here or it would silently select that port.
            if (port.empty()) return std::string("--port needs a device path");
            o.Device = port;
            return std::string();
          },
          "  --port PATH  serial device to use, e.g. /dev/ttyUSB0 (default /dev/ttyS1)\n",
          "--port needs a device path")
      .Value(
          "--baud",
          [&o](const std::string& baud) {
            if (!ParseBaud(baud.c_str(), o.BaudRate))
              return "--baud needs a positive whole number, not '" + baud + "'";
            // Runs after BaudRate is already overwritten; a rate such as 9601 passes ParseBaud and
            // is stopped only by this lookup.
            if (!IsLineSpeed(o.BaudRate))
              return "unsupported baud rate " + baud +
                     " (standard rates from 50 to 4000000, e.g. 9600, 19200, 115200)";
            return std::string();
          },
          "  --baud N     line speed in baud, a standard rate (default 9600)\n",
          "--baud needs a number")
      .Flag("--version", o.Version,
            "  --version    print the version and the source revision and exit\n")
      .Help("  --help       print this help and exit\n");
  return t;
}

}  // namespace

CConsoleOptions ParseConsoleOptions(int argc, const char* const* argv, std::uint32_t defaultBaud) {
  CConsoleOptions options;
  options.BaudRate = defaultBaud;
  // With argc 0 the min gives an empty range instead of one that starts past its end.
  const std::vector<std::string> args(argv + std::min(argc, 1), argv + argc);
  std::string error;
  const EOptionsParsed parsed = ConsoleTable(options).Parse(args, error);
  // Version counts only when the whole line was taken, so a help request wins over --version.
  if (parsed == EOptionsParsed::Taken && options.Version)
    options.Action = CConsoleOptions::ACTION_VERSION;
  if (parsed == EOptionsParsed::Help) options.Action = CConsoleOptions::ACTION_HELP;
  if (parsed != EOptionsParsed::UsageError) return options;
  // A fresh object keeps values stored before the error from reaching the caller; its BaudRate is
  // 0, not defaultBaud.
  CConsoleOptions wrong;
  wrong.Action = CConsoleOptions::ACTION_USAGE_ERROR;
  wrong.Error = std::move(error);
  return wrong;
}

const char* ConsoleUsage() { return TableHelp<CConsoleOptions, ConsoleTable>(); }
