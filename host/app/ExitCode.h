// The program's exit code for how a run ended: 0 finished, 2 a usage
// error, 128 + the signal for SIGINT, SIGTERM and SIGHUP (130, 143, 129),
// 1 for every other failure.
#pragma once

#include "RunStatus.h"

int ExitCode(const CRunStatus& status);
