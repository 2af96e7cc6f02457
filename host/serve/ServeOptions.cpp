/*
 * Turns the arguments of serve into a CServeOptions and supplies its help text and option names.
 * All three come from ServeTable, which ties each option to a field of the struct it is given, so
 * parsing writes into the caller's struct and an option that is not given leaves the field's
 * default. An option added to the table therefore reaches the parser, the help and the shell
 * completion together.
 */
#include "ServeOptions.h"

#include "OptionTable.h"

namespace {

// The setters below capture o by reference, so the returned table must not be used after o is
// gone.
COptionTable ServeTable(CServeOptions& o) {
  COptionTable t(
      "Usage: trivane-sim serve [--world FILE] [--link PATH] [--baud RATE|none]\n"
      "                         [--speedup X] [--seconds S] [--tick-ms MS] [--out DIR]\n"
      "                         [--trace-every K] [--log] [--gui] [--quiet] [--force]\n"
      "\n"
      "A simulated Khepera in the world on a serial line: a pseudo-terminal whose\n"
      "device is linked at PATH, which a program opens as it would open the robot's\n"
      "serial port (wirewalk --port PATH, or pyserial). The robot answers the robot's\n"
      "serial protocol; the world runs in real time, times the speed-up.\n"
      "\n",
      "\n"
      "A line that is not a command of the robot gets the reply ?,REASON (unknown,\n"
      "arguments, overlong, unavailable) and changes nothing. A client that closes the\n"
      "line stops the robot; the next one finds it where it stopped. The run folder\n"
      "receives trace.csv, arena.png and, with --log, serial.log.\n");
  // An empty arg selects the wording for an unknown option, with its trailing blank; any other arg
  // is quoted, so x gives: unexpected argument "x".
  t.Positional([](const std::string& arg) {
     return arg.empty() ? "unknown option " : "unexpected argument \"" + arg + "\"";
   })
      .Help("")
      .Value("--world", o.WorldFile,
             "  --world FILE    world file (JSON); the robot starts at its first robot's\n"
             "                  pose; default: the built-in world\n")
      .Value(
          "--link",
          [&o](const std::string& v) {
            // A setter returns its error message, or an empty string once the value is stored. On
            // an error the field keeps its earlier value.
            if (v.empty()) return std::string("--link needs a path");
            o.Link = v;
            return std::string();
          },
          "  --link PATH     the link to the line (default ./khepera), removed at the end\n")
      .Value(
          "--baud",
          [&o](const std::string& v) {
            // The word none becomes 0, which the range from 1 leaves free, so 0 can stand for no
            // pacing and is refused when typed as a number. The upper bound fits an int, so the
            // cast loses nothing: 19200 is stored as 19200, while fast ends in the message.
            long long n = 0;
            if (v == "none")
              o.Baud = 0;
            else if (ParseWholeNumber(v, 1, 100000000, n))
              o.Baud = static_cast<int>(n);
            else
              return "--baud needs a line rate in bits per second or none, not \"" + v + "\"";
            return std::string();
          },
          "  --baud RATE     line rate that paces every byte, 10 bits a byte (default\n"
          "                  9600); none answers at once\n")
      .Value("--speedup",
             NumberInto(o.Speedup, 0.0, 1000.0, "--speedup needs a number above 0 up to 1000"),
             "  --speedup X     simulated seconds per second, above 0 up to 1000 (default 1)\n")
      .Value("--seconds",
             NumberInto(o.Seconds, 0.0, 1.0e9, "--seconds needs a number of seconds above 0"),
             "  --seconds S     end after S simulated seconds (default: at Ctrl-C)\n")
      .Value("--tick-ms",
             WholeNumberInto(o.TickMs, 1, 1000, "--tick-ms needs a whole number from 1 to 1000"),
             "  --tick-ms MS    length of a tick in milliseconds, 1 to 1000 (default 10)\n")
      .Value("--out", o.OutDir, "  --out DIR       run folder (default runs/<date>-<time>-serve)\n")
      .Value("--trace-every",
             WholeNumberInto(o.TraceEvery, 1, 1000000000,
                             "--trace-every needs a whole number from 1 to 1000000000"),
             "  --trace-every K write every K-th tick to the trace, and every tick with an\n"
             "                  event (default 1)\n")
      .Flag("--log", o.Log,
            "  --log           write every line in and every reply out to serial.log\n")
      .Flag("--gui", o.Gui, "  --gui           show the robot in a window while it is served\n")
      .Flag("--quiet", o.Quiet, "  --quiet         say nothing on standard error but errors\n")
      .Flag("--force", o.Force,
            "  --force         serve into a folder that holds an earlier run's files\n");
  return t;
}

}  // namespace

const char* const kServeHelp = TableHelp<CServeOptions, ServeTable>();

std::vector<std::string> ServeOptionNames() { return TableNames<CServeOptions, ServeTable>(); }

// A request for help also returns true, so the caller has to test help before it uses o. After a
// usage error o may already hold the values of earlier options.
bool ParseServeOptions(const std::vector<std::string>& args, CServeOptions& o, bool& help,
                       std::string& error) {
  const EOptionsParsed parsed = ServeTable(o).Parse(args, error);
  help = parsed == EOptionsParsed::Help;
  return parsed != EOptionsParsed::UsageError;
}
