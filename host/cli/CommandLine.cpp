/*
 * Turns the arguments of run, gui, replay and plot into their option structures. For each command
 * one table ties every option to the field it fills, its range, its error message and its help
 * text, and parsing, the help constants and CommandOptionNames all draw on that table. The parse
 * functions run the table first and then, where a command needs it, check the rules between
 * options that a single option cannot see. A table writes through references into the structure it
 * was built for, so that structure has to outlive it.
 */
#include "CommandLine.h"

#include <limits>
#include <memory>

#include "OptionTable.h"
#include "SourceVersion.h"

// The synopsis of a repeatable experiment's options (AddExperimentOptions),
// in run's and gui's usage.
#define TRIVANE_EXPERIMENT_USAGE                                                         \
  "                       [--seed N] [--clock simulated[:EPOCH]|wall]\n"                 \
  "                       [--param NAME=VALUE]... [--load-one FILE] [--load-all FILE]\n" \
  "                       [--save-best FILE]\n"

// Written by hand, as are the two texts below it, while the help of run, gui, replay and plot
// comes from their tables. A command that is added or renamed has to be changed here as well.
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
    "  drive PLUGIN --port DEV  drive a robot on a serial line (a real Khepera, or\n"
    "                           serve) with a plug-in\n"
    "  info PLUGIN              load a plug-in and print its identity strings\n"
    "  world                    print the built-in default world (JSON)\n"
    "  plot LOG.csv [--out PNG] plot a generation log: average and maximum fitness\n"
    "  new-plugin NAME [DIR]    write a folder with a controller plug-in of your own\n"
    "\n"
    "PLUGIN is a plug-in library's path or one of the short names umbra, genetic,\n"
    "survival. 'trivane-sim COMMAND --help' describes a command; 'trivane-sim --version'\n"
    "prints the version and the source revision.\n"
    "Exit codes: 0 done, 1 a bad world, plug-in, parameter or file or a failed write,\n"
    "2 a usage error, 130/143/129 a run ended by SIGINT/SIGTERM/SIGHUP.\n";

const char* const kInfoHelp =
    "Usage: trivane-sim info PLUGIN\n"
    "\n"
    "Loads the plug-in, creates one object and prints its name, version, author and\n"
    "description, then releases it.\n";

const char* const kWorldHelp =
    "Usage: trivane-sim world\n"
    "\n"
    "Prints the built-in default world as JSON, a start for a world file of your own.\n";

namespace {

// --ticks, --seconds or --generations, only one of them.
COptionTable::Taker Limit(CRunOptions& o, std::shared_ptr<bool> given, ELimit kind,
                          const std::string& name) {
  // The options structure is captured by reference, the flag by shared pointer. All three takers
  // hold the same flag, and it has to live on after RunTable has returned the table. A taker
  // returns an empty string when it accepts the value, else the error message.
  return [&o, given, kind, name](const std::string& v) {
    // The flag does not remember which option set it, so giving the same one twice, as in --ticks
    // 5 --ticks 6, is refused too.
    if (*given) return std::string("give only one of --ticks, --seconds and --generations");
    *given = true;
    // LimitValue serves all three options, and only Limit tells whether it counts ticks, seconds
    // or generations. The two have to be set together.
    o.Limit = kind;
    if (kind == ELimit::Seconds)
      return NumberInto(o.LimitValue, 0.0, 1.0e9, name + " needs a number of seconds above 0")(v);
    // The lower bound and the message change together: --ticks 0 is accepted, while --generations
    // 0 is answered with "--generations needs a whole number above 0".
    const bool ticks = kind == ELimit::Ticks;
    return WholeNumberInto(o.LimitValue, ticks ? 0 : 1, 1000000000000LL,
                           name + " needs a whole number" + (ticks ? "" : " above 0"))(v);
  };
}

// Builds the table for one CRunOptions. The same function serves ParseRunOptions, the help text
// and the list of names, so it must do nothing beyond describing options.
COptionTable RunTable(CRunOptions& o) {
  const auto limitGiven = std::make_shared<bool>(false);
  // Two texts: the usage that comes before the options and the closing notes that come after them.
  // The synopsis is plain text that nothing compares with the entries below, so an option added
  // there does not appear here by itself.
  COptionTable t(
      "Usage: trivane-sim run [PLUGIN] [--world FILE] [--ticks N | --seconds S | --generations G]\n"
      "                       [--tick-ms MS] [--out DIR] [--trace-every K] [--trace-gzip]\n"
      "                       [--threads N] [--quiet] [--force] "
      "[--no-pictures]\n" TRIVANE_EXPERIMENT_USAGE
      "\n"
      "Runs the plug-in (default umbra) in the world without a window.\n"
      "\n",
      "\n"
      "The run folder receives trace.csv, arena.png, the plug-in's own files (the\n"
      "generation log <seconds>.csv and \"log\"), with a generation log fitness.png,\n"
      "and run.json (how the run was made) and summary.json (the summary's figures).\n"
      "With several robots, robot i's plug-in works in robot-i/ inside it. One run at a\n"
      "time writes into a folder. Ctrl-C, SIGTERM and SIGHUP end the run after the tick\n"
      "with every file written (exit 130, 143, 129); a second one ends it at once.\n");
  t.Positional(OneArgument(o.Plugin, "plug-in"),
               "  PLUGIN            path of a plug-in library, or umbra, genetic, survival;\n"
               "                    drives every robot whose world entry names no plug-in\n")
      .Value("--world", o.WorldFile,
             "  --world FILE      world file (JSON); default: the built-in world\n")
      .Value("--ticks", Limit(o, limitGiven, ELimit::Ticks, "--ticks"),
             "  --ticks N         run N ticks (default 10000)\n")
      .Value("--seconds", Limit(o, limitGiven, ELimit::Seconds, "--seconds"),
             "  --seconds S       run S simulated seconds\n")
      .Value("--generations", Limit(o, limitGiven, ELimit::Generations, "--generations"),
             "  --generations G   run until the plug-in's generation log has G rows\n")
      .Value("--tick-ms",
             WholeNumberInto(o.TickMs, 1, 60000, "--tick-ms needs a whole number from 1 to 60000"),
             "  --tick-ms MS      length of a tick in milliseconds, 1 to 60000 (default 10)\n")
      .Value("--out", o.OutDir,
             "  --out DIR         run folder (default runs/<date>-<time>-<plug-in>)\n")
      .Value("--trace-every",
             WholeNumberInto(o.TraceEvery, 1, 1000000000,
                             "--trace-every needs a whole number from 1 to 1000000000"),
             "  --trace-every K   write every K-th tick to the trace, and every tick with an\n"
             "                    event: a bump, a return, a refused move (default 1)\n")
      .Value("--threads",
             WholeNumberInto(o.Threads, 1, 1024, "--threads needs a whole number from 1 to 1024"),
             "  --threads N       threads a world with \"update\": \"synchronous\" senses and\n"
             "                    sweeps its moves on (default 1); the result is the same\n"
             "                    for every N; a sequential world uses one\n")
      .Flag("--trace-gzip", o.TraceGzip,
            "  --trace-gzip      write the trace compressed, as trace.csv.gz\n")
      .Flag("--trace-true-distances", o.TraceTrueDistances,
            "  --trace-true-distances\n"
            "                    add true_d0 ... true_d7 to the trace: the exact distances\n"
            "                    before the world's sensor model and noise\n")
      .Flag("--trials", o.Trials,
            "  --trials          write trials.csv: the ticks between the first robot's\n"
            "                    returns to the start (a learning plug-in's trials)\n");
  // The options shared with gui are added here so that they stand between run's own in the help.
  // Their synopsis is the macro TRIVANE_EXPERIMENT_USAGE, which has to be kept in step by hand.
  AddExperimentOptions(t, o.Experiment);
  // The false at the end of --no-pictures is the value the flag stores: it switches o.Pictures
  // off, where the other flags switch their field on.
  t.Flag("--quiet", o.Quiet, "  --quiet           no progress on standard error\n")
      .Flag("--force", o.Force,
            "  --force           run into a folder that holds an earlier run's files\n")
      .Flag("--no-pictures", o.Pictures,
            "  --no-pictures     write neither arena.png nor fitness.png\n", false)
      .Help("  --help            this text\n");
  return t;
}

// Most entries carry an empty help text because the usage above already names them; only
// --screenshot is explained at length. That --ticks and --screenshot belong together is checked by
// ParseGuiOptions, not here.
COptionTable GuiTable(CGuiOptions& o) {
  COptionTable t(
      "Usage: trivane-sim gui [PLUGIN] [--world FILE] [--tick-ms MS]\n"
      "                       [--screenshot PNG --ticks N]\n" TRIVANE_EXPERIMENT_USAGE
      "\n"
      "Opens the simulation in a window: Space plays and pauses, Right steps one tick.\n");
  t.Positional(OneArgument(o.Plugin, "plug-in"))
      .Help("")
      .Value("--world", o.WorldFile, "")
      .Value("--tick-ms",
             WholeNumberInto(o.TickMs, 1, 60000, "--tick-ms needs a whole number from 1 to 60000"),
             "")
      .Value("--ticks",
             WholeNumberInto(o.Ticks, 0, 1000000000000LL, "--ticks needs a whole number"), "")
      .Value("--screenshot", o.Screenshot,
             "  --screenshot PNG  run N ticks, draw the window once, save it and exit\n"
             "                    (without a display this is the only use of the window)\n");
  AddExperimentOptions(t, o.Experiment);
  return t;
}

// Describes single options only. Which of them may be combined is decided in ParseReplayOptions,
// after all arguments have been read and their order no longer matters.
COptionTable ReplayTable(CReplayOptions& o) {
  COptionTable t(
      "Usage: trivane-sim replay RUN_FOLDER [--screenshot PNG --at TICK]\n"
      "       trivane-sim replay RUN_FOLDER --video FILE.mp4 [--speed X] [--fps N]\n"
      "\n"
      "Plays a recorded run (its run.json and trace.csv or trace.csv.gz) back in a\n"
      "window: Space plays and pauses, Right and Left step through the ticks the trace\n"
      "holds (every K-th with --trace-every K), a slider seeks, another sets the speed.\n");
  t.Positional(OneArgument(o.Folder, "run folder"))
      .Value("--screenshot", o.Screenshot,
             "  --screenshot PNG  draw the window at one tick, save it and exit (no display "
             "needed)\n")
      .Value("--at",
             WholeNumberInto(o.At, 0, std::numeric_limits<long long>::max(),
                             "--at needs a tick, a whole number from 0"),
             "  --at TICK         the tick to draw: the trace's last tick at or before it\n"
             "                    (default its first)\n")
      .Value("--video", o.Video,
             "  --video FILE      write the whole replay as a video (through the ffmpeg\n"
             "                    program; the file's ending picks the format) and exit\n")
      .Value(
          "--speed",
          [&o](const std::string& v) {
            // Speed has a default, so its value alone cannot show whether the option was given.
            // The flag lets ParseReplayOptions refuse --speed without --video even when the value
            // equals the default.
            o.SpeedGiven = true;
            return NumberInto(o.Speed, 0.0, 1e6, "--speed needs a number above 0")(v);
          },
          "  --speed X         with --video: simulated seconds per second of video (default 1)\n")
      .Value(
          "--fps",
          [&o](const std::string& v) {
            // Noted for the same reason as SpeedGiven: --fps 25 without --video is an error
            // although 25 is the default.
            o.FpsGiven = true;
            return WholeNumberInto(o.Fps, 1, 240, "--fps needs a whole number from 1 to 240")(v);
          },
          "  --fps N           with --video: frames per second (default 25)\n");
  return t;
}

COptionTable PlotTable(CPlotOptions& o) {
  COptionTable t(
      "Usage: trivane-sim plot LOG.csv [--out PNG]\n"
      "\n"
      "Draws a generation log's average and maximum fitness per generation with the\n"
      "band of one deviation around the average. Default output: LOG.png beside LOG.csv.\n");
  t.Positional([&o](const std::string& arg) {
     // The field itself shows whether a log was already named, so in "plot a.csv b.csv" the second
     // argument is refused and o.Log keeps a.csv.
     if (!o.Log.empty()) return std::string("expects one generation log");
     o.Log = arg;
     return std::string();
   }).Value("--out", o.Png, "");
  return t;
}

}  // namespace

// The names come from the tables that do the parsing, so they follow every change there. A command
// without a table in this function gives an empty list, not an error.
std::vector<std::string> CommandOptionNames(const std::string& command) {
  if (command == "run") return TableNames<CRunOptions, RunTable>();
  if (command == "gui") return TableNames<CGuiOptions, GuiTable>();
  if (command == "replay") return TableNames<CReplayOptions, ReplayTable>();
  if (command == "plot") return TableNames<CPlotOptions, PlotTable>();
  return {};
}

// For example "NAME 1.0 (source revision abc)", with the caller's program name in front.
std::string VersionLine(const char* program) {
  return std::string(program) + " " + ProgramVersion() + " (source revision " + SourceRevision() +
         ")";
}

// These four are filled by calls while the program starts, unlike the literal texts above. A
// static initialiser in another source file must not rely on them, as the order between source
// files is not fixed.
const char* const kRunHelp = TableHelp<CRunOptions, RunTable>();
const char* const kGuiHelp = TableHelp<CGuiOptions, GuiTable>();
const char* const kReplayHelp = TableHelp<CReplayOptions, ReplayTable>();
const char* const kPlotHelp = TableHelp<CPlotOptions, PlotTable>();

// Returns false only for a usage error, with the message in error. A request for help returns true
// with help set, so a caller has to look at help before it starts a run.
bool ParseRunOptions(const std::vector<std::string>& args, CRunOptions& o, bool& help,
                     std::string& error) {
  // The whole command line is stored before parsing, word for word, so it also holds options that
  // the table then refuses.
  o.CommandLine = {"trivane-sim", "run"};
  o.CommandLine.insert(o.CommandLine.end(), args.begin(), args.end());
  const EOptionsParsed parsed = RunTable(o).Parse(args, error);
  help = parsed == EOptionsParsed::Help;
  return parsed != EOptionsParsed::UsageError;
}

bool ParseGuiOptions(const std::vector<std::string>& args, CGuiOptions& o, bool& help,
                     std::string& error) {
  const EOptionsParsed parsed = GuiTable(o).Parse(args, error);
  help = parsed == EOptionsParsed::Help;
  // Covers both early ends with one value: help is true after --help and false after a usage
  // error, which are just the results wanted. The checks below are skipped, so asking for help
  // never fails on a missing --ticks.
  if (parsed != EOptionsParsed::Taken) return help;
  // A negative Ticks stands for "not given", since the table accepts numbers from 0 only.
  // --screenshot with --ticks 0 is therefore valid and passes both checks.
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

// Returns the error message, or an empty string when the options can be used. The first broken
// rule decides which message that is.
std::string ParseReplayOptions(const std::vector<std::string>& args, CReplayOptions& o) {
  std::string error;
  if (ReplayTable(o).Parse(args, error) == EOptionsParsed::UsageError) return error;
  if (o.Folder.empty()) return "which run folder?";
  // At works like Ticks in gui: the option takes 0 and above, so even --at 0 counts as given and
  // needs --screenshot.
  if (o.At >= 0 && o.Screenshot.empty()) return "--at goes with --screenshot";
  if (!o.Video.empty() && !o.Screenshot.empty()) return "give only one of --video and --screenshot";
  // By this point --video and --screenshot cannot both be set, so --speed or --fps together with
  // --screenshot is refused here as well.
  if (o.Video.empty() && o.SpeedGiven) return "--speed goes with --video";
  if (o.Video.empty() && o.FpsGiven) return "--fps goes with --video";
  return "";
}

// Returns messages in the same way as ParseReplayOptions. The table cannot notice an argument that
// never came, so the missing log is found only after parsing. An empty o.Png is let through, since
// --out is optional.
std::string ParsePlotOptions(const std::vector<std::string>& args, CPlotOptions& o) {
  std::string error;
  if (PlotTable(o).Parse(args, error) == EOptionsParsed::UsageError) return error;
  if (o.Log.empty()) return "which generation log?";
  return "";
}
