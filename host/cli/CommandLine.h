// The command line of trivane-sim: the commands, their options and help
// texts. Parsing reports usage errors as text; the caller exits with code 2.
#pragma once

#include <string>
#include <vector>

#include "Experiment.h"
#include "HostModule.h"

enum class ELimit { Ticks, Seconds, Generations };

struct CRunOptions {
  std::string Plugin;     // empty: "umbra", unless the world names the plug-ins
  std::string WorldFile;  // empty: the built-in default world
  ELimit Limit = ELimit::Ticks;
  double LimitValue = 10000;
  int TickMs = 10;
  std::string OutDir;  // empty: runs/<time>-<plug-in>
  int TraceEvery = 1;
  int Threads = 0;  // a synchronous world's threads; 0: CSimulation::DefaultThreads
  bool Quiet = false;
  bool TraceGzip = false;           // trace.csv.gz instead of trace.csv
  bool TraceTrueDistances = false;  // true_d0 ... true_d7 in the trace
  bool Trials = false;              // trials.csv
  CExperimentOptions Experiment;
  std::vector<std::string> CommandLine;  // "trivane-sim", "run", then the arguments
  bool Force = false;                    // run into a folder that holds an earlier run's files
  // arena.png and fitness.png; none by default in a build without pictures
  bool Pictures = HostModulesBuilt();
};

struct CGuiOptions {
  std::string Plugin;
  std::string WorldFile;
  int TickMs = 10;
  long long Ticks = -1;  // with Screenshot: ticks to run before the picture
  std::string Screenshot;
  CExperimentOptions Experiment;
};

struct CReplayOptions {
  std::string Folder;
  std::string Screenshot;
  long long At = -1;   // with Screenshot: the tick to draw
  std::string Video;   // a video file of the whole replay (through ffmpeg)
  double Speed = 1.0;  // with Video: simulated seconds per second of video
  int Fps = 25;        // with Video: frames per second
  bool SpeedGiven = false, FpsGiven = false;
};

struct CPlotOptions {
  std::string Log;
  std::string Png;  // empty: LOG.png beside LOG.csv
};

extern const char* const kMainHelp;
extern const char* const kRunHelp;
extern const char* const kInfoHelp;
extern const char* const kWorldHelp;
extern const char* const kPlotHelp;
extern const char* const kGuiHelp;
extern const char* const kReplayHelp;

// The option names of run, gui, replay and plot, for shell completion (batch's
// and serve's are declared beside their commands); empty for another command.
std::vector<std::string> CommandOptionNames(const std::string& command);

// "trivane-sim 0.1 (source revision 5f77b55c0a1e)", as run.json records them.
std::string VersionLine(const char* program);

// Each returns false and sets error for a usage error; help is set when
// --help was asked for.
bool ParseRunOptions(const std::vector<std::string>& args, CRunOptions& options, bool& help,
                     std::string& error);
bool ParseGuiOptions(const std::vector<std::string>& args, CGuiOptions& options, bool& help,
                     std::string& error);
// "" when the arguments are sound, else the usage error (--help is looked for
// before these).
std::string ParseReplayOptions(const std::vector<std::string>& args, CReplayOptions& options);
std::string ParsePlotOptions(const std::vector<std::string>& args, CPlotOptions& options);
