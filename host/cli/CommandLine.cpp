/*
 * Turns the arguments of run and gui into option structures and holds the help texts as constants.
 * Both parsers walk the list once with a CArgs cursor, and a handler that takes a value moves the
 * cursor past it, also when that handler is ParseExperimentOption. An argument that no option
 * branch claims ends up in CArgs::Plugin, which accepts it as the plug-in or reports it. The first
 * problem stops the walk with its text in the caller's error string, so the options may then be
 * partly filled.
 */
#include "CommandLine.h"

#include <charconv>
#include <cmath>

// The options of a repeatable experiment, shared by run and gui.
#define TRIVANE_EXPERIMENT_USAGE                                                         \
  "                       [--seed N] [--clock simulated[:EPOCH]|wall]\n"                 \
  "                       [--param NAME=VALUE]... [--load-one FILE] [--load-all FILE]\n" \
  "                       [--save-best FILE]\n"
// Holds nothing but string literals, which the compiler joins with the literals around it in
// kRunHelp and kGuiHelp; a comma or semicolon at its end would break both. The seed range stated
// here also appears in ParseExperimentOption's error text, so change both together.
#define TRIVANE_EXPERIMENT_HELP                                                         \
  "  --seed N          robot i's plug-in generator starts from N + i (N from 0 to\n"    \
  "                    4294967295); with a seed the clock is simulated unless\n"        \
  "                    --clock wall is given, so the run repeats bit for bit\n"         \
  "  --clock simulated[:EPOCH] | wall\n"                                                \
  "                    the plug-ins' wall clock: one that starts at EPOCH (seconds\n"   \
  "                    since 1970, default 946684800, 2000-01-01 UTC) and advances\n"   \
  "                    with each tick's milliseconds, or the real one\n"                \
  "  --param NAME=VALUE  a genetic plug-in parameter, repeatable: CrossoverRate,\n"     \
  "                    CrossoverMutationsRate, MutationsRate (0 to 1), Individuals,\n"  \
  "                    Runs, MaxRuntime, MaxAge (1 or more), PingOnGeneration (0, 1)\n" \
  "  --load-one FILE   load an individual file into the last member before the\n"       \
  "                    first tick, as the panel's \"Load in one Individual\"\n"         \
  "  --load-all FILE   load an individual file into every member before the\n"          \
  "                    first tick, as the panel's \"Load in All Individuals\"\n"        \
  "  --save-best FILE  at the end, write the best member's individual file, as\n"       \
  "                    the panel's \"Save Best Individual\"\n"

// The command names must agree with the comparisons in MainCommand, and exit code 2 with what
// Usage returns there.
const char* const kMainHelp =
    "Usage: trivane-sim COMMAND [ARGUMENTS]\n"
    "\n"
    "A simulation host for Khepera robot plug-ins.\n"
    "\n"
    "Commands:\n"
    "  run [PLUGIN] [OPTIONS]   run a simulation without a window; writes a trace,\n"
    "                           pictures and a summary into a run folder\n"
    "  batch EXPERIMENT.json    many runs (seeds, parameter values, worlds) on every\n"
    "                           core or on a Slurm cluster, with their results\n"
    "  gui [PLUGIN] [OPTIONS]   the simulation in a window\n"
    "  replay RUN_FOLDER        a recorded run played back in the window\n"
    "  serve [OPTIONS]          a simulated Khepera on a serial line (a pseudo-\n"
    "                           terminal) that wirewalk or any robot program drives\n"
    "  info PLUGIN              load a plug-in and print its identity strings\n"
    "  world                    print the built-in default world (JSON)\n"
    "  plot LOG.csv [--out PNG] plot a generation log: average and maximum fitness\n"
    "  new-plugin NAME [DIR]    write a folder with a controller plug-in of your own\n"
    "\n"
    "PLUGIN is a plug-in library's path or one of the short names umbra, genetic,\n"
    "survival. 'trivane-sim COMMAND --help' describes a command.\n"
    "Exit codes: 0 done, 1 a bad world, plug-in, parameter or file or a failed write,\n"
    "2 a usage error, 130/143/129 a run ended by SIGINT/SIGTERM/SIGHUP.\n";

// The defaults and limits are plain text: 10000 ticks, 10 ms and every tick repeat the initial
// values in CRunOptions, and 1 to 60000 repeats the bound in ParseRunOptions, so a change to one
// needs the other.
const char* const kRunHelp =
    "Usage: trivane-sim run [PLUGIN] [--world FILE] [--ticks N | --seconds S | --generations G]\n"
    "                       [--tick-ms MS] [--out DIR] [--trace-every K] [--trace-gzip]\n"
    "                       [--quiet] [--force] [--no-pictures]\n" TRIVANE_EXPERIMENT_USAGE
    "\n"
    "Runs the plug-in (default umbra) in the world without a window.\n"
    "\n"
    "  PLUGIN            path of a plug-in library, or umbra, genetic, survival;\n"
    "                    drives every robot whose world entry names no plug-in\n"
    "  --world FILE      world file (JSON); default: the built-in world\n"
    "  --ticks N         run N ticks (default 10000)\n"
    "  --seconds S       run S simulated seconds\n"
    "  --generations G   run until the plug-in's generation log has G rows\n"
    "  --tick-ms MS      length of a tick in milliseconds, 1 to 60000 (default 10)\n"
    "  --out DIR         run folder (default runs/<date>-<time>-<plug-in>)\n"
    "  --trace-every K   write every K-th tick to the trace (default 1); bumps and\n"
    "                    other events are counted in the summary\n"
    "  --trace-gzip      write the trace compressed, as trace.csv.gz\n" TRIVANE_EXPERIMENT_HELP
    "  --quiet           no progress on standard error\n"
    "  --force           run into a folder that holds an earlier run's files\n"
    "  --no-pictures     write neither arena.png nor fitness.png\n"
    "  --help            this text\n"
    "\n"
    "The run folder receives trace.csv, arena.png, the plug-in's own files (the\n"
    "generation log <seconds>.csv and \"log\"), with a generation log fitness.png,\n"
    "and run.json (how the run was made) and summary.json (the summary's figures).\n"
    "With several robots, robot i's plug-in works in robot-i/ inside it. One run at a\n"
    "time writes into a folder. Ctrl-C, SIGTERM and SIGHUP end the run after the tick\n"
    "with every file written (exit 130, 143, 129); a second one ends it at once.\n";

const char* const kInfoHelp =
    "Usage: trivane-sim info PLUGIN\n"
    "\n"
    "Loads the plug-in, creates one object and prints its name, version, author and\n"
    "description, then releases it.\n";

const char* const kWorldHelp =
    "Usage: trivane-sim world\n"
    "\n"
    "Prints the built-in default world as JSON, a start for a world file of your own.\n";

const char* const kPlotHelp =
    "Usage: trivane-sim plot LOG.csv [--out PNG]\n"
    "\n"
    "Draws a generation log's average and maximum fitness per generation with the\n"
    "band of one deviation around the average. Default output: LOG.png beside LOG.csv.\n";

const char* const kGuiHelp =
    "Usage: trivane-sim gui [PLUGIN] [--world FILE] [--tick-ms MS]\n"
    "                       [--screenshot PNG --ticks N]\n" TRIVANE_EXPERIMENT_USAGE
    "\n"
    "Opens the simulation in a window: Space plays and pauses, Right steps one tick.\n"
    "  --screenshot PNG  run N ticks, draw the window once, save it and exit\n"
    "                    (without a display this is the only use of the "
    "window)\n" TRIVANE_EXPERIMENT_HELP;

const char* const kReplayHelp =
    "Usage: trivane-sim replay RUN_FOLDER [--screenshot PNG --at TICK]\n"
    "\n"
    "Plays a recorded run (its run.json and trace.csv or trace.csv.gz) back in a\n"
    "window: Space plays and pauses, Right and Left step through the ticks the trace\n"
    "holds (every K-th with --trace-every K), a slider seeks, another sets the speed.\n"
    "  --screenshot PNG  draw the window at one tick, save it and exit (no display needed)\n"
    "  --at TICK         the tick to draw: the trace's last tick at or before it\n"
    "                    (default its first)\n";

namespace {

// from_chars takes no leading space or plus sign and ignores the locale. The whole text must be
// used up, so "10x" and "1.5" fail, as do empty text and a number too large for long long. value
// may already be overwritten when the range test fails, so callers use it only after a true
// result.
bool ParseInt(const std::string& text, long long lo, long long hi, long long& value) {
  const char* end = text.data() + text.size();
  const auto r = std::from_chars(text.data(), end, value);
  return r.ec == std::errc() && r.ptr == end && value >= lo && value <= hi;
}

// Exponents are accepted, so "1e3" gives 1000. from_chars also reads "inf" and "nan", which is why
// isfinite is tested.
bool ParseDouble(const std::string& text, double& value) {
  const char* end = text.data() + text.size();
  const auto r = std::from_chars(text.data(), end, value);
  return r.ec == std::errc() && r.ptr == end && std::isfinite(value);
}

// Walks the arguments: options with a value, flags, and positionals.
struct CArgs {
  // Args and Error refer to the caller's objects, which must outlive the CArgs; an error written
  // here is directly the caller's result.
  const std::vector<std::string>& Args;
  std::size_t I = 0;
  std::string& Error;

  bool Value(const std::string& option, std::string& out) {
    if (I + 1 >= Args.size()) {
      Error = option + " needs a value";
      return false;
    }
    out = Args[++I];
    return true;
  }

  // An argument that is not an option: the one plug-in, given at most once.
  bool Plugin(const std::string& arg, std::string& plugin) {
    // The parsers come here only after comparing the argument with their own options, so a leading
    // dash means one they do not know.
    if (!arg.empty() && arg[0] == '-') {
      Error = "unknown option " + arg;
      return false;
    }
    if (!plugin.empty()) {
      Error = "unexpected argument \"" + arg + "\" (one plug-in only)";
      return false;
    }
    plugin = arg;
    return true;
  }
};

}  // namespace

// Works on top of the values already in o: an option not given keeps what the caller passed in.
// Help hides only the errors to its right: "--help --ticks x" succeeds with help set, while
// "--ticks x --help" fails at x.
bool ParseRunOptions(const std::vector<std::string>& args, CRunOptions& o, bool& help,
                     std::string& error) {
  help = false;
  o.CommandLine = {"trivane-sim", "run"};
  o.CommandLine.insert(o.CommandLine.end(), args.begin(), args.end());
  CArgs a{args, 0, error};
  bool limitGiven = false;
  // Checks and stores the one end condition of a run. It captures by reference, so limitGiven
  // lasts from one argument to the next.
  auto limit = [&](ELimit kind, const std::string& name, const std::string& text) {
    // Also refuses the same option twice, as in "--ticks 5 --ticks 6".
    if (limitGiven) {
      error = "give only one of --ticks, --seconds and --generations";
      return false;
    }
    limitGiven = true;
    o.Limit = kind;
    // Seconds may be fractional, above 0 and up to 1e9; ticks and generations must be whole
    // numbers and go through ParseInt below.
    if (kind == ELimit::Seconds) {
      if (!ParseDouble(text, o.LimitValue) || o.LimitValue <= 0.0 || o.LimitValue > 1.0e9) {
        error = name + " needs a number of seconds above 0, not \"" + text + "\"";
        return false;
      }
      return true;
    }
    long long n = 0;
    // Zero is allowed for ticks but not for generations.
    if (!ParseInt(text, kind == ELimit::Ticks ? 0 : 1, 1000000000000LL, n)) {
      error = name + " needs a whole number" + (kind == ELimit::Ticks ? "" : " above 0") +
              ", not \"" + text + "\"";
      return false;
    }
    // The conversion is exact: the bound of 10^12 lies far below 2^53, up to which a double holds
    // every whole number.
    o.LimitValue = static_cast<double>(n);
    return true;
  };
  for (; a.I < args.size(); ++a.I) {
    const std::string& arg = args[a.I];
    std::string v;
    if (arg == "--help" || arg == "-h") {
      help = true;
      return true;
    } else if (arg == "--quiet") {
      o.Quiet = true;
    } else if (arg == "--trace-gzip") {
      o.TraceGzip = true;
    } else if (arg == "--no-pictures") {
      o.Pictures = false;
    } else if (arg == "--force") {
      o.Force = true;
    } else if (arg == "--world") {
      if (!a.Value(arg, o.WorldFile)) return false;
    } else if (arg == "--out") {
      if (!a.Value(arg, o.OutDir)) return false;
    } else if (arg == "--ticks" || arg == "--seconds" || arg == "--generations") {
      const ELimit kind = arg == "--ticks"     ? ELimit::Ticks
                          : arg == "--seconds" ? ELimit::Seconds
                                               : ELimit::Generations;
      // The order matters: when the value is missing, limit is not called and the message from
      // Value stays.
      if (!a.Value(arg, v) || !limit(kind, arg, v)) return false;
    } else if (arg == "--tick-ms" || arg == "--trace-every") {
      long long n = 0;
      if (!a.Value(arg, v)) return false;
      // Both upper bounds fit a 32-bit int, so the cast below cannot lose digits.
      const long long hi = arg == "--tick-ms" ? 60000 : 1000000000;
      if (!ParseInt(v, 1, hi, n)) {
        error =
            arg + " needs a whole number from 1 to " + std::to_string(hi) + ", not \"" + v + "\"";
        return false;
      }
      (arg == "--tick-ms" ? o.TickMs : o.TraceEvery) = static_cast<int>(n);
    } else if (const int taken = ParseExperimentOption(args, a.I, o.Experiment, error)) {
      // A result of 0 means the argument is not one of the shared options and falls through to
      // Plugin; a positive one means a.I has already moved to its value; a negative one comes with
      // error set.
      if (taken < 0) return false;
    } else if (!a.Plugin(arg, o.Plugin)) {
      return false;
    }
  }
  return true;
}

// Walks the arguments as ParseRunOptions does, but its tick count only serves a screenshot. The
// two checks after the loop do not run when help is asked for, since that returns at once.
bool ParseGuiOptions(const std::vector<std::string>& args, CGuiOptions& o, bool& help,
                     std::string& error) {
  help = false;
  CArgs a{args, 0, error};
  for (; a.I < args.size(); ++a.I) {
    const std::string& arg = args[a.I];
    std::string v;
    if (arg == "--help" || arg == "-h") {
      help = true;
      return true;
    } else if (arg == "--world") {
      if (!a.Value(arg, o.WorldFile)) return false;
    } else if (arg == "--screenshot") {
      if (!a.Value(arg, o.Screenshot)) return false;
    } else if (arg == "--tick-ms" || arg == "--ticks") {
      long long n = 0;
      if (!a.Value(arg, v)) return false;
      const bool ms = arg == "--tick-ms";
      // A tick length is 1 to 60000 and goes into an int; a tick count is 0 to 10^12 and stays a
      // long long.
      if (!ParseInt(v, ms ? 1 : 0, ms ? 60000 : 1000000000000LL, n)) {
        error =
            arg + " needs a whole number" + (ms ? " from 1 to 60000" : "") + ", not \"" + v + "\"";
        return false;
      }
      if (ms)
        o.TickMs = static_cast<int>(n);
      else
        o.Ticks = n;
    } else if (const int taken = ParseExperimentOption(args, a.I, o.Experiment, error)) {
      if (taken < 0) return false;
    } else if (!a.Plugin(arg, o.Plugin)) {
      return false;
    }
  }
  // Tested after the loop because the two options may come in either order. Ticks starts at -1,
  // meaning not given, so "--ticks 0" counts as given and is accepted with a screenshot.
  if (!o.Screenshot.empty() && o.Ticks < 0) {
    error = "--screenshot needs --ticks N";
    return false;
  }
  if (o.Screenshot.empty() && o.Ticks >= 0) {
    error = "--ticks goes with --screenshot";
    return false;
  }
  return true;
}
