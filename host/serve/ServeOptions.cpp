/*
 * Turns the arguments of the serve command into a CServeOptions and holds its help text. The
 * parser walks the arguments once from left to right, trying help first, then the plain switches,
 * then the options that take the next argument as their value. A number has to pass its range
 * check before it is stored. A repeated option overwrites the earlier value, and the first error
 * ends the walk, leaving what was stored before it in place.
 */
#include "ServeOptions.h"

#include <charconv>
#include <cmath>

const char* const kServeHelp =
    "Usage: trivane-sim serve [--world FILE] [--link PATH] [--baud RATE|none]\n"
    "                         [--speedup X] [--seconds S] [--tick-ms MS] [--out DIR]\n"
    "                         [--trace-every K] [--log] [--gui] [--quiet] [--force]\n"
    "\n"
    "A simulated Khepera in the world on a serial line: a pseudo-terminal whose\n"
    "device is linked at PATH, which a program opens as it would open the robot's\n"
    "serial port (wirewalk --port PATH, or pyserial). The robot answers the robot's\n"
    "serial protocol; the world runs in real time, times the speed-up.\n"
    "\n"
    "  --world FILE    world file (JSON); the robot starts at its first robot's\n"
    "                  pose; default: the built-in world\n"
    "  --link PATH     the link to the line (default ./khepera), removed at the end\n"
    "  --baud RATE     line rate that paces every byte, 10 bits a byte (default\n"
    "                  9600); none answers at once\n"
    "  --speedup X     simulated seconds per second, above 0 up to 1000 (default 1)\n"
    "  --seconds S     end after S simulated seconds (default: at Ctrl-C)\n"
    "  --tick-ms MS    length of a tick in milliseconds, 1 to 1000 (default 10)\n"
    "  --out DIR       run folder (default runs/<date>-<time>-serve)\n"
    "  --trace-every K write every K-th tick to the trace, and every tick with an\n"
    "                  event (default 1)\n"
    "  --log           write every line in and every reply out to serial.log\n"
    "  --gui           show the robot in a window while it is served\n"
    "  --quiet         say nothing on standard error but errors\n"
    "  --force         serve into a folder that holds an earlier run's files\n"
    "\n"
    "A line that is not a command of the robot gets the reply ?,REASON (unknown,\n"
    "arguments, overlong, unavailable) and changes nothing. A client that closes the\n"
    "line stops the robot; the next one finds it where it stopped. The run folder\n"
    "receives trace.csv, arena.png and, with --log, serial.log.\n";

namespace {

// The end check refuses trailing text such as "1.5x". from_chars accepts "inf" and "nan", so the
// finite check is needed: a NaN would pass the callers' range tests, as every comparison with it
// is false.
bool ParseNumber(const std::string& text, double& value) {
  const char* end = text.data() + text.size();
  const auto r = std::from_chars(text.data(), end, value);
  return r.ec == std::errc() && r.ptr == end && std::isfinite(value);
}

// Both bounds are inclusive. The callers' upper bounds fit in an int, so their casts lose nothing.
bool ParseWhole(const std::string& text, long long lo, long long hi, long long& value) {
  const char* end = text.data() + text.size();
  const auto r = std::from_chars(text.data(), end, value);
  return r.ec == std::errc() && r.ptr == end && value >= lo && value <= hi;
}

}  // namespace

bool ParseServeOptions(const std::vector<std::string>& args, CServeOptions& o, bool& help,
                       std::string& error) {
  help = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // Help ends the walk, so what follows it isn't checked, but an error before it still wins.
    // After an option that needs a value, "--help" is taken as that value.
    if (arg == "--help" || arg == "-h") {
      help = true;
      return true;
    }
    // The conditional selects a field and the assignment sets it. Force is the fallback, so a new
    // switch needs a branch of its own as well as a place in the test.
    if (arg == "--gui" || arg == "--log" || arg == "--quiet" || arg == "--force") {
      (arg == "--gui"     ? o.Gui
       : arg == "--log"   ? o.Log
       : arg == "--quiet" ? o.Quiet
                          : o.Force) = true;
      continue;
    }
    // Checked before the value is looked for, so that a mistyped last option is reported as
    // unknown and not as lacking a value. A new option belongs both here and in the chain below.
    if (arg != "--world" && arg != "--link" && arg != "--baud" && arg != "--speedup" &&
        arg != "--seconds" && arg != "--tick-ms" && arg != "--trace-every" && arg != "--out") {
      error = arg.empty() || arg[0] == '-' ? "unknown option " + arg
                                           : "unexpected argument \"" + arg + "\"";
      return false;
    }
    if (i + 1 >= args.size()) {
      error = arg + " needs a value";
      return false;
    }
    // The value is taken as it stands, even with a leading dash: "--link --log" names the link
    // "--log" and turns no log on.
    const std::string& v = args[++i];
    double x = 0.0;
    long long n = 0;
    if (arg == "--world") {
      o.WorldFile = v;
    } else if (arg == "--out") {
      o.OutDir = v;
    } else if (arg == "--link") {
      if (v.empty()) return error = "--link needs a path", false;
      o.Link = v;
    } else if (arg == "--baud") {
      // Zero stands for no pacing in the options, but only "none" selects it: "--baud 0" is
      // refused.
      if (v == "none") {
        o.Baud = 0;
      } else if (ParseWhole(v, 1, 100000000, n)) {
        o.Baud = static_cast<int>(n);
      } else {
        error = "--baud needs a line rate in bits per second or none, not \"" + v + "\"";
        return false;
      }
    } else if (arg == "--speedup") {
      if (!ParseNumber(v, x) || x <= 0.0 || x > 1000.0) {
        error = "--speedup needs a number above 0 up to 1000, not \"" + v + "\"";
        return false;
      }
      o.Speedup = x;
    } else if (arg == "--seconds") {
      // The upper bound keeps the tick count in range: 1e9 seconds of 1 ms ticks are 1e12 ticks,
      // well within 64 bits.
      if (!ParseNumber(v, x) || x <= 0.0 || x > 1.0e9) {
        error = "--seconds needs a number of seconds above 0, not \"" + v + "\"";
        return false;
      }
      o.Seconds = x;
    } else if (arg == "--trace-every") {
      if (!ParseWhole(v, 1, 1000000000, n)) {
        error = "--trace-every needs a whole number from 1 to 1000000000, not \"" + v + "\"";
        return false;
      }
      o.TraceEvery = static_cast<int>(n);
    } else if (arg == "--tick-ms") {
      if (!ParseWhole(v, 1, 1000, n)) {
        error = "--tick-ms needs a whole number from 1 to 1000, not \"" + v + "\"";
        return false;
      }
      o.TickMs = static_cast<int>(n);
    }
  }
  return true;
}
