// `trivane-sim drive`: a plug-in driving a robot on a serial line, as a run
// of the run layer whose step is one exchange with the robot. Its run folder
// receives the trace, run.json, summary.json, the plug-in's own files and the
// odometry path's picture.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

// The exit code: 0 done (--seconds), 1 a bad plug-in, file or line, or a
// robot that stopped answering, 2 a usage error, 130/143/129 by a signal.
int DriveCommand(const std::vector<std::string>& args, std::FILE* out, std::FILE* err);
