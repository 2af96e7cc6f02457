/*
 * Maps a run's end to the exit code; the listed failures break out of the switch to the shared
 * return of 1.
 */
#include "ExitCode.h"

int ExitCode(const CRunStatus& status) {
  switch (status.End) {
    case ERunEnd::Finished:
      return 0;
    case ERunEnd::Usage:
      return 2;
    case ERunEnd::Signalled:
      return 128 + status.Signal;
    case ERunEnd::Refused:
    case ERunEnd::PluginFailed:
    case ERunEnd::PluginExited:
    case ERunEnd::NoRoom:
    case ERunEnd::WriteFailed:
    case ERunEnd::LineFailed:
      break;
  }
  return 1;
}
