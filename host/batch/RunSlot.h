// A batch's hold on one of its runs: the process that clears and starts a
// run (a local batch, a job array's task, a submission clearing what it
// submits) holds logs/<run>.lock until the run has ended, so that no other
// batch process clears or writes a run that one is running. A run folder
// that a run holds (its folder's lock) is refused too.
#pragma once

#include <string>

#include "BatchResults.h"

class CRunSlot {
 public:
  CRunSlot() = default;
  ~CRunSlot() { Release(); }
  CRunSlot(CRunSlot&& other) noexcept : Fd(other.Fd) { other.Fd = -1; }
  CRunSlot& operator=(CRunSlot&&) = delete;
  CRunSlot(const CRunSlot&) = delete;

  // False with a message naming the process that holds the run or its
  // folder, or why the lock cannot be taken.
  bool Take(const CBatchLayout& layout, const CBatchRun& run, std::string& error);
  void Release();
  // Whether the last Take failed because another process holds the run or its folder.
  bool HeldElsewhere() const { return Held; }

 private:
  int Fd = -1;
  bool Held = false;
};
