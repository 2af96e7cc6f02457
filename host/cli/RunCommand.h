// `trivane-sim run`: a headless simulation in its own output folder, with
// progress on standard error and a summary on standard output.
#pragma once

#include <cstdio>

#include "CommandLine.h"

// Runs to the end; returns the exit code (0 done, 1 bad world, plug-in or
// file, 2 usage). The process's current directory is restored afterwards.
int RunSimulation(const CRunOptions& options, std::FILE* out, std::FILE* err);
