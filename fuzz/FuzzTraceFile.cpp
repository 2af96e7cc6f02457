// Feeds arbitrary bytes to the trace reader that replay uses, as a file. A
// refusal must say why; an accepted trace must hold whole ticks in order.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "TraceReader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string path = "/tmp/trivane-fuzz-trace-" + std::to_string(::getpid()) + ".csv";
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return 0;
  std::fwrite(data, 1, size, file);
  std::fclose(file);
  CRecordedTrace trace;
  std::string error;
  const bool loaded = trace.Load(path, error);
  std::remove(path.c_str());
  if (!loaded) {
    if (error.empty()) std::abort();
    return 0;
  }
  for (std::size_t f = 1; f < trace.Frames(); ++f)
    if (trace.TickAt(f) <= trace.TickAt(f - 1) || trace.FrameOf(trace.TickAt(f)) != f) std::abort();
  if (trace.Frames() > 0 && trace.Robots() == 0) std::abort();
  return 0;
}
