// The command line of `trivane-sim serve`.
#pragma once

#include <string>
#include <vector>

struct CServeOptions {
  std::string WorldFile;         // empty: the built-in default world
  std::string Link = "khepera";  // the symbolic link to the line's slave side
  int Baud = 9600;               // 0: no pacing
  double Speedup = 1.0;          // simulated seconds per wall second
  double Seconds = 0.0;          // simulated seconds to serve; 0: until Ctrl-C
  int TickMs = 10;
  int TraceEvery = 1;  // every K-th tick in the trace (and every tick with an event)
  std::string OutDir;  // empty: runs/<date>-<time>-serve
  bool Gui = false;
  bool Log = false;  // serial.log in the run folder
  bool Quiet = false;
  bool Force = false;                    // serve into a folder that holds an earlier run's files
  std::vector<std::string> CommandLine;  // "trivane-sim", "serve", then the arguments
};

extern const char* const kServeHelp;
// serve's option names, for shell completion.
std::vector<std::string> ServeOptionNames();

// False with a message for a usage error; help is set when --help was asked for.
bool ParseServeOptions(const std::vector<std::string>& args, CServeOptions& options, bool& help,
                       std::string& error);
