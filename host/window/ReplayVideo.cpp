/*
 * Turns a replay into a video by showing it frame by frame in the window and piping each snapshot
 * as raw pixels to an ffmpeg child process. The timing part maps video frames to simulated time
 * and on to trace frames, so speed and frame rate are independent of the tick length. The picture
 * size is fixed by the first snapshot. Success needs both every frame written and a clean exit of
 * the encoder.
 */
#include "ReplayVideo.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QImage>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <vector>

#include "ProgressLine.h"
#include "ReplayWindow.h"

extern char** environ;

namespace {

// The ffmpeg program reading raw frames of w x h pixels (Qt's 32-bit
// pixels are B, G, R, A in memory) from its standard input.
std::vector<std::string> EncoderCommand(const std::string& path, int w, int h, int fps) {
  // The arguments go to ffmpeg without a shell, so a path with spaces stays one argument. -y
  // overwrites an existing file, and -nostdin keeps ffmpeg from taking pixel data for key
  // commands.
  const std::string size = std::to_string(w) + "x" + std::to_string(h), rate = std::to_string(fps);
  return {"ffmpeg",   "-hide_banner", "-loglevel", "error", "-nostdin", "-y", "-f", "rawvideo",
          "-pix_fmt", "bgra",         "-s",        size,    "-r",       rate, "-i", "-",
          "-pix_fmt", "yuv420p",      "-r",        rate,    path};
}

// The encoder as a child with a pipe to its standard input.
class CEncoder {
 public:
  bool Start(const std::vector<std::string>& command, std::string& error) {
    int fds[2];
    if (::pipe(fds) != 0) return error = std::strerror(errno), false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[0], STDIN_FILENO);
    // If the child kept a copy of the write end, it would never see the end of its input, and
    // Finish would wait for ever.
    posix_spawn_file_actions_addclose(&actions, fds[1]);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv;
    // These pointers lead into `command`, which must stay unchanged until the spawn call returns.
    for (const std::string& a : command) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // Returns the error number itself rather than setting errno. Afterwards the parent closes its
    // read end, so that writing fails once ffmpeg is gone instead of filling a pipe nobody reads.
    const int spawned = ::posix_spawnp(&Child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[0]);
    if (spawned != 0) {
      ::close(fds[1]);
      error = spawned == ENOENT ? "--video needs the ffmpeg program (Debian's package ffmpeg), "
                                  "which is not on the PATH"
                                : std::string("cannot start ffmpeg: ") + std::strerror(spawned);
      return false;
    }
    // Set only after a successful start, so the destructor never waits for a child that does not
    // exist.
    Pipe = fds[1];
    return true;
  }

  // Expects 4 bytes a pixel and a frame of at least w x h. Going row by row leaves out an odd last
  // column and any padding.
  bool Write(const QImage& frame, int w, int h) {
    for (int y = 0; y < h; ++y) {
      const char* row = reinterpret_cast<const char*>(frame.constScanLine(y));
      for (std::size_t done = 0, size = static_cast<std::size_t>(w) * 4; done < size;) {
        // A pipe may take only part of a row, so the rest is sent in further rounds; a call
        // interrupted by a signal is repeated.
        const ssize_t n = ::write(Pipe, row + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
      }
    }
    return true;
  }

  // Closes the pipe and waits: whether ffmpeg wrote the file.
  bool Finish() {
    // Closing comes first: ffmpeg completes the file only at the end of its input, so waiting with
    // the pipe open would hang. The -1 then keeps the destructor from waiting a second time.
    if (Pipe >= 0) ::close(Pipe);
    Pipe = -1;
    int status = 0;
    while (::waitpid(Child, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }

  ~CEncoder() {
    if (Pipe >= 0) Finish();
  }

 private:
  pid_t Child = -1;
  int Pipe = -1;
};

// A broken pipe (ffmpeg gave up) is a failed write, not the end of the program.
class CNoBrokenPipeSignal {
 public:
  CNoBrokenPipeSignal() { Old = ::signal(SIGPIPE, SIG_IGN); }
  ~CNoBrokenPipeSignal() { ::signal(SIGPIPE, Old); }

 private:
  void (*Old)(int) = SIG_DFL;
};

}  // namespace

// With a last tick of 6000 at 10 ms the run lasts 60 s; at speed 2 and 30 fps that makes 900
// frames. An empty or very short trace still gives one frame, and the upper limit keeps the
// conversion to an integer in range.
CVideoTiming VideoTiming(const CRecordedTrace& trace, int tickMs, double speed, int fps) {
  CVideoTiming t;
  t.Fps = fps;
  t.Speed = speed;
  const std::uint64_t last = trace.Frames() ? trace.TickAt(trace.Frames() - 1) : 0;
  t.RunSeconds = static_cast<double>(last) * tickMs / 1000.0;
  const double frames = std::round(t.RunSeconds / speed * fps);
  t.Frames = frames < 1.0 ? 1 : static_cast<std::size_t>(std::min(frames, 1e9));
  return t;
}

std::size_t CVideoTiming::TraceFrame(const CRecordedTrace& trace, int tickMs, std::size_t k) const {
  const double seconds = static_cast<double>(k) * Speed / Fps;
  // The small addend keeps rounding errors from showing the tick before: 2.9999999999 counts as 3.
  // In the example of 900 frames, frame 450 is at 30 s and so at tick 3000.
  const double tick = std::floor(seconds * 1000.0 / tickMs + 1e-9);
  return trace.FrameOf(static_cast<std::uint64_t>(std::max(0.0, tick)));
}

int WriteReplayVideo(CReplayWindow& window, const std::string& path, double speed, int fps,
                     std::FILE* out, std::FILE* err) {
  const CRecordedTrace& trace = window.Run().Trace;
  const int tickMs = window.Run().TickMs;
  const CVideoTiming timing = VideoTiming(trace, tickMs, speed, fps);
  window.ShowFrame(0);
  // Sets the size for the whole video. Clearing the lowest bit turns 1281 into 1280, because
  // yuv420p halves the colour planes in both directions.
  const QImage first = window.Snapshot();
  // The encoder wants an even width and height.
  const int w = first.width() & ~1, h = first.height() & ~1;
  if (w < 2 || h < 2) {
    std::fprintf(err, "trivane-sim: the replay window has no size to record\n");
    return 1;
  }
  // Declared before the encoder and therefore destroyed after it, so the signal stays ignored for
  // as long as the pipe is in use.
  const CNoBrokenPipeSignal quiet;
  CEncoder encoder;
  std::string error;
  if (!encoder.Start(EncoderCommand(path, w, h, fps), error)) {
    std::fprintf(err, "trivane-sim: %s\n", error.c_str());
    return 1;
  }
  CProgressLine progress(err, false, ::isatty(::fileno(err)) != 0, "video", 0.2);
  bool written = true;
  for (std::size_t k = 0; k < timing.Frames && written; ++k) {
    window.ShowFrame(timing.TraceFrame(trace, tickMs, k));
    const QImage frame = window.Snapshot().convertToFormat(QImage::Format_RGB32);
    // Raw video carries no size per frame, so a snapshot smaller than the first ends the
    // recording, while a larger one is cropped.
    written = frame.width() >= w && frame.height() >= h && encoder.Write(frame, w, h);
    if (progress.Due())
      progress.Show("frame " + std::to_string(k + 1) + " of " + std::to_string(timing.Frames) +
                    " (" + std::to_string((k + 1) * 100 / timing.Frames) + " %)");
  }
  progress.EndLine();
  // Finish stands first so that it runs even after a failed write. `written` still counts, because
  // ffmpeg can exit normally after too few frames.
  if (!encoder.Finish() || !written) {
    std::fprintf(err, "trivane-sim: %s: ffmpeg could not write the video\n", path.c_str());
    return 1;
  }
  std::fprintf(out, "video: %s, %zu frames at %d fps (%.3g simulated seconds at %g x)\n",
               path.c_str(), timing.Frames, fps, timing.RunSeconds, speed);
  return 0;
}
