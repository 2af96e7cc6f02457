/*
 * Turns the arguments after `trivane-sim drive` into a CDriveOptions. A single table pairs each
 * option's parser with its help lines, and both the parsing and the help text are made from it.
 * ParseDriveOptions runs that table over the caller's struct, then makes the check no single entry
 * can make: that a port was given at all.
 */
#include "DriveOptions.h"

#include "LineSettings.h"
#include "OptionTable.h"

namespace {

// The entries write straight into `o` through references, so the table must not outlive the struct
// it was built for.
COptionTable DriveTable(CDriveOptions& o) {
  COptionTable t(
      "Usage: trivane-sim drive PLUGIN --port DEV [--baud RATE] [--seconds S] [--tick-ms N]\n"
      "                         [--sensor-model seed|khepera|TABLE.json] [--out DIR]\n"
      "                         [--force] [--quiet] [--seed N] [--clock simulated[:EPOCH]|wall]\n"
      "                         [--param NAME=VALUE]... [--load-one FILE] [--load-all FILE]\n"
      "                         [--save-best FILE]\n"
      "\n"
      "Drives a Khepera on a serial line (a real robot, or `trivane-sim serve`) with a\n"
      "plug-in: each step reads the proximity (N), ambient (O) and position counter (H)\n"
      "values, hands the plug-in the distances and lights they stand for and the pose\n"
      "worked out from the counters, calls Step and sends the wheel speeds (D) that\n"
      "make the pose change it asks for.\n"
      "\n",
      "\n"
      "The run folder receives trace.csv (one row a step), run.json, summary.json, the\n"
      "plug-in's own files and path.png (the odometry path). A step that takes longer\n"
      "than its tick is counted as late. A robot that does not answer within a second,\n"
      "an answer that does not parse or a hung-up line ends the drive (exit 1).\n"
      "Ctrl-C, SIGTERM, SIGHUP and --seconds end it: the wheels are stopped first\n"
      "(exit 130, 143, 129, 0).\n");
  t.Positional(OneArgument(o.Plugin, "plug-in"),
               "  PLUGIN            path of a plug-in library, or umbra, genetic, survival\n")
      .Value(
          "--port",
          [&o](const std::string& v) {
            // An entry's parser answers with an error message, or an empty string for a value it
            // took. An empty device path is refused here because ParseDriveOptions reads an empty
            // Port as "not given".
            if (v.empty()) return std::string("--port needs a device path");
            o.Port = v;
            return std::string();
          },
          "  --port DEV        the robot's serial device (or a serve link)\n")
      .Value(
          "--baud",
          [&o](const std::string& v) {
            long long n = 0;
            // The range check has to come first: it keeps the cast to 32 bits lossless. Without it
            // 4294976896 (2^32 + 9600) would wrap to 9600 and pass as a valid speed.
            if (!ParseWholeNumber(v, 1, 4000000, n) || !IsLineSpeed(static_cast<std::uint32_t>(n)))
              return "unsupported baud rate " + v +
                     " (standard rates from 50 to 4000000, e.g. 9600, 19200, 115200)";
            o.Baud = static_cast<std::uint32_t>(n);
            return std::string();
          },
          "  --baud RATE       line speed in baud, a standard rate (default 9600)\n")
      .Value("--seconds",
             NumberInto(o.Seconds, 0.0, 1.0e9, "--seconds needs a number of seconds above 0"),
             "  --seconds S       end after S seconds of real time (default: at Ctrl-C)\n")
      .Value("--tick-ms",
             WholeNumberInto(o.TickMs, 1, 60000, "--tick-ms needs a whole number from 1 to 60000"),
             "  --tick-ms N       length of a step in milliseconds (default: the time one\n"
             "                    step takes on the line, measured at the start)\n")
      .Value("--sensor-model", o.SensorModel,
             "  --sensor-model M  how a proximity reading becomes a distance: seed (the\n"
             "                    seed's 50/d^2 - 50, default), khepera (its calibration)\n"
             "                    or a JSON table [[mm, reading], ...]\n")
      .Value("--out", o.OutDir,
             "  --out DIR         run folder (default runs/<date>-<time>-drive-<plug-in>)\n");
  // The usage text above spells out --seed, --clock, --param and the load and save options by
  // hand, while their entries come from this call, so the two must be kept in step.
  AddExperimentOptions(t, o.Experiment);
  t.Flag("--quiet", o.Quiet, "  --quiet           say nothing on standard error but errors\n")
      .Flag("--force", o.Force,
            "  --force           drive into a folder that holds an earlier run's files\n")
      .Help("  --help            this text\n");
  return t;
}

}  // namespace

const char* const kDriveHelp = TableHelp<CDriveOptions, DriveTable>();

// On false, `o` may already hold the values of options parsed before the error.
bool ParseDriveOptions(const std::vector<std::string>& args, CDriveOptions& o, bool& help,
                       std::string& error) {
  const EOptionsParsed parsed = DriveTable(o).Parse(args, error);
  // Set before the error return, so the caller finds `help` defined either way.
  help = parsed == EOptionsParsed::Help;
  if (parsed == EOptionsParsed::UsageError) return false;
  // `drive --help` alone succeeds without a port. An empty Plugin is let through, as it has a
  // default.
  if (!help && o.Port.empty()) {
    error = "--port DEV is needed: the robot's serial device";
    return false;
  }
  return true;
}
