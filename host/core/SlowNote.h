// A short note on a stream when a piece of work takes longer than a moment:
// made before the work, it prints `text` once the work has lasted `after`
// seconds, and nothing when the work ends sooner (the object goes).
#pragma once

#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>

class CSlowNote {
 public:
  // A null stream prints nothing.
  CSlowNote(std::FILE* stream, std::string text, double after = 1.0);
  ~CSlowNote();
  CSlowNote(const CSlowNote&) = delete;
  CSlowNote& operator=(const CSlowNote&) = delete;

  // Whether the note was printed.
  bool Printed();

 private:
  std::mutex Lock;
  std::condition_variable Done;
  bool Finished = false;
  bool Said = false;
  std::thread Waiter;
};
