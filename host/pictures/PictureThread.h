// A thread of the pictures' own, kept while a run ticks, on which the
// pictures' text is drawn. Qt keeps a font's engine and its drawn glyphs per
// thread: made ready there while the run ticks, the text of the pictures
// drawn after the run costs a fraction of its first drawing, and the
// drawing thread meets no font at all.
#pragma once

#include <functional>
#include <future>

// Starts Qt's application (when not yet started), then the thread, which
// makes the pictures' fonts ready; each call is ended by one call of
// StopPictureThread, and the thread lives while any is not ended.
void StartPictureThread();
void StopPictureThread();
// Whether the thread is there to take work (it may end at any time after).
bool PictureThreadServing();

// Work for the pictures' thread when it is there, else for whoever waits
// for it: the work is done once, and always done once Wait returns (or the
// job is destroyed).
class CPictureJob {
 public:
  explicit CPictureJob(std::function<void()> work);
  ~CPictureJob();
  CPictureJob(const CPictureJob&) = delete;
  CPictureJob& operator=(const CPictureJob&) = delete;

  // Done, or the work's failure thrown.
  void Wait();
  // Taken by the pictures' thread (else done by the first Wait).
  bool Posted() const { return Taken; }

 private:
  std::packaged_task<void()> Task;
  std::future<void> Done;
  bool Taken = false;
  bool Waited = false;
};
