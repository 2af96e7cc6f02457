// A replay written as a video: the replay window drawn at evenly spaced
// moments of the run, each picture a frame, piped as raw pixels into the
// ffmpeg program, which encodes the file (its ending picks the format).
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "TraceReader.h"

class CReplayWindow;

// Which of the trace's frames each video frame shows: video frame k shows
// the run at k * speed / fps simulated seconds (the trace's last frame at or
// before that tick); the video lasts the run's simulated time over `speed`.
struct CVideoTiming {
  std::size_t Frames = 1;
  int Fps = 25;
  double Speed = 1.0;
  double RunSeconds = 0.0;  // the trace's last tick, in simulated seconds
  // The trace's frame that video frame `k` shows.
  std::size_t TraceFrame(const CRecordedTrace& trace, int tickMs, std::size_t k) const;
};
CVideoTiming VideoTiming(const CRecordedTrace& trace, int tickMs, double speed, int fps);

// Writes the video; prints a progress line on `err` and, at the end, what
// was written on `out`. Returns the exit code (1 after a message).
int WriteReplayVideo(CReplayWindow& window, const std::string& path, double speed, int fps,
                     std::FILE* out, std::FILE* err);
