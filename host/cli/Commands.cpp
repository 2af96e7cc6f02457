/*
 * Maps the first argument to a command and returns its exit code; info, world and plot, done here,
 * return 0 for success or help, 1 for a failure at work and 2 for a usage error. MainCommand cuts
 * off the command's name and hands the rest on, to a function here, to one from another source
 * file, or to one in the shared table that SupplyCommands fills. Results go to out and complaints
 * to err, so redirected output holds no messages.
 */
#include "Commands.h"

#include <cerrno>
#include <cstring>

#include "BatchCommand.h"
#include "CommandLine.h"
#include "GenerationLogReader.h"
#include "PictureModule.h"
#include "PluginEnvironment.h"
#include "PluginLoader.h"
#include "RunCommand.h"
#include "Scaffold.h"
#include "WorkingDirectory.h"
#include "WorldFile.h"

namespace {

// All four pointers are null until SupplyCommands replaces the table, so a command is refused by
// default.
CSuppliedCommands Supplied;

// An empty command stands for the program itself and drops the space too: "info" gives
// "trivane-sim info: ...", "" gives "trivane-sim: ...". Returning 2 lets callers report and leave
// in one statement.
int Usage(std::FILE* err, const std::string& command, const std::string& problem) {
  std::fprintf(err, "trivane-sim%s%s: %s\nTry 'trivane-sim%s%s --help'.\n",
               command.empty() ? "" : " ", command.c_str(), problem.c_str(),
               command.empty() ? "" : " ", command.c_str());
  return 2;
}

// Looks at every argument, not just the first, so help wins over a mistake elsewhere on the line.
bool WantsHelp(const std::vector<std::string>& args) {
  for (const std::string& a : args)
    if (a == "--help" || a == "-h") return true;
  return false;
}

// A supplied command, or the message that this build has no such part.
int RunSupplied(CommandFn command, const char* part, const std::vector<std::string>& args,
                std::FILE* out, std::FILE* err) {
  // A null pointer means not supplied; that ends with 1, not with the 2 of a usage error.
  if (command) return command(args, out, err);
  std::fprintf(err, "trivane-sim: this build has no %s\n", part);
  return 1;
}

}  // namespace

// Copies the whole table: the caller's may go afterwards, and a second call also clears what it
// leaves null.
void SupplyCommands(const CSuppliedCommands& commands) { Supplied = commands; }

int InfoCommand(const std::vector<std::string>& args, std::FILE* out, std::FILE* err) {
  if (WantsHelp(args)) return std::fputs(kInfoHelp, out), 0;
  // The size is tested first, since args[0] exists only then. A leading '-' is refused as an
  // option, not looked up as a plug-in.
  if (args.size() != 1 || args[0].empty() || args[0][0] == '-')
    return Usage(err, "info", args.empty() ? "which plug-in?" : "expects one plug-in");
  std::string path, error;
  if (!ResolvePlugin(args[0], "", path, error)) {
    std::fprintf(err, "trivane-sim: %s\n", error.c_str());
    return 1;
  }
  // A learning plug-in writes its log where it is created: a scratch folder
  // keeps the current one clean.
  CWorkingDirectory scratch;
  scratch.EnterScratch("trivane-sim-info");
  // The order of these locals matters: they are destroyed in reverse, the object before the module
  // that made it, and the scratch folder last.
  CPluginModule library;
  CPluginObject p;
  {
    // Made as a plain object: configuration variables of the environment are hidden.
    CPluginEnvironment plain({});
    // Whichever of Open and Create fails sets error and leaves p null, so the one check below
    // serves both.
    p = library.Open(path, error) ? library.Create(error) : nullptr;
  }
  if (!p) {
    std::fprintf(err, "trivane-sim: %s\n", error.c_str());
    return 1;
  }
  std::fprintf(out,
               "file:         %s\nname:         %s\nversion:      %s\nauthor:       %s\n"
               "description:  %s\n",
               path.c_str(), p->GetName(), p->GetVersion(), p->GetAuthor(), p->GetDescription());
  return 0;
}

int WorldCommand(const std::vector<std::string>& args, std::FILE* out, std::FILE* err) {
  if (WantsHelp(args)) return std::fputs(kWorldHelp, out), 0;
  if (!args.empty()) return Usage(err, "world", "takes no arguments");
  std::fputs(DefaultWorldText().c_str(), out);
  return 0;
}

int PlotCommand(const std::vector<std::string>& args, std::FILE* out, std::FILE* err) {
  if (WantsHelp(args)) return std::fputs(kPlotHelp, out), 0;
  CPlotOptions o;
  if (const std::string problem = ParsePlotOptions(args, o); !problem.empty())
    return Usage(err, "plot", problem);
  const std::string& log = o.Log;
  std::string& png = o.Png;
  std::vector<CGenerationRow> rows;
  if (!ReadGenerationLog(log, rows)) {
    std::fprintf(err, "trivane-sim: %s: cannot read the generation log\n", log.c_str());
    return 1;
  }
  if (rows.empty()) {
    std::fprintf(err,
                 "trivane-sim: %s: no generation rows (\"Generation, Average, SDev, Max, sec\")\n",
                 log.c_str());
    return 1;
  }
  if (png.empty()) {
    png = log;
    // "runs/a.csv" becomes "runs/a.png", while "a.log" becomes "a.log.png". The size test keeps a
    // bare ".csv" from losing its whole name, and case counts: "A.CSV" gives "A.CSV.png".
    if (png.size() > 4 && png.compare(png.size() - 4, 4, ".csv") == 0) png.resize(png.size() - 4);
    png += ".png";
  }
  std::string error;
  if (!DrawFitnessPlot(rows, "fitness per generation: " + log, png, error)) {
    std::fprintf(err, "trivane-sim: %s\n", error.c_str());
    return 1;
  }
  std::fprintf(out, "%zu generations plotted: %s\n", rows.size(), png.c_str());
  return 0;
}

int FinishOutput(int status, std::FILE* out, std::FILE* err) {
  // Cleared so that a value left by an earlier call isn't taken for the flush's reason, and saved
  // below before another call can change it.
  errno = 0;
  const bool flushed = std::fflush(out) == 0;
  const int reason = errno;
  // The flush can succeed although an earlier write failed; only the stream's error flag still
  // tells, and the reason is lost, hence the general wording.
  if (flushed && !std::ferror(out)) return status;
  std::fprintf(err, "trivane-sim: cannot write to standard output: %s\n",
               !flushed && reason ? std::strerror(reason) : "a write failed");
  return status == 0 ? 1 : status;
}

void SetInvokedProgram(const std::string& invoked) { SetBatchProgram(invoked); }

int MainCommand(const std::vector<std::string>& args, std::FILE* out, std::FILE* err) {
  if (args.empty())
    return Usage(err, "",
                 "which command? (run, batch, gui, replay, serve, info, world, plot, new-plugin)");
  const std::string& command = args[0];
  const std::vector<std::string> rest(args.begin() + 1, args.end());
  if (command == "--help" || command == "-h" || command == "help")
    return std::fputs(kMainHelp, out), 0;
  if (command == "--version")
    return std::fprintf(out, "%s\n", VersionLine("trivane-sim").c_str()), 0;
  if (command == "run") {
    CRunOptions options;
    bool help = false;
    std::string error;
    // Unlike in info, world and plot, the parser's error comes before help, which is looked at
    // only once parsing succeeded.
    if (!ParseRunOptions(rest, options, help, error)) return Usage(err, "run", error);
    if (help) return std::fputs(kRunHelp, out), 0;
    return RunSimulation(options, out, err);
  }
  if (command == "gui") {
    // Help is answered here only when no window is supplied; otherwise the supplied command gets
    // --help itself.
    if (!Supplied.Gui && WantsHelp(rest)) return std::fputs(kGuiHelp, out), 0;
    return RunSupplied(Supplied.Gui, "window", rest, out, err);
  }
  if (command == "replay") return RunSupplied(Supplied.Replay, "window", rest, out, err);
  if (command == "serve") return RunSupplied(Supplied.Serve, "serve command", rest, out, err);
  if (command == "drive") return RunSupplied(Supplied.Drive, "drive command", rest, out, err);
  if (command == "info") return InfoCommand(rest, out, err);
  if (command == "world") return WorldCommand(rest, out, err);
  if (command == "plot") return PlotCommand(rest, out, err);
  if (command == "new-plugin")
    return NewPluginCommand(rest, PlacesBeside(ExecutableDir()), out, err);
  if (command == "batch") return BatchCommand(rest, out, err);
  // Names are compared whole and with case, so "Run" ends here with exit code 2.
  return Usage(err, "", "unknown command \"" + command + "\"");
}
