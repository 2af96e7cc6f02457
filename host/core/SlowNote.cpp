/*
 * A thread waits on a condition variable for the destructor's flag and prints if time runs out
 * first.
 */
#include "SlowNote.h"

#include <chrono>

CSlowNote::CSlowNote(std::FILE* stream, std::string text, double after) {
  if (!stream) return;
  Waiter = std::thread([this, stream, text = std::move(text), after] {
    std::unique_lock<std::mutex> hold(Lock);
    // The predicate catches a Finished set before this wait began, whose notification nobody
    // heard.
    if (Done.wait_for(hold, std::chrono::duration<double>(after), [this] { return Finished; }))
      return;
    std::fprintf(stream, "%s\n", text.c_str());
    std::fflush(stream);
    Said = true;
  });
}

CSlowNote::~CSlowNote() {
  {
    std::lock_guard<std::mutex> hold(Lock);
    Finished = true;
  }
  Done.notify_all();
  // Not joinable after a null stream, which started no thread.
  if (Waiter.joinable()) Waiter.join();
}

bool CSlowNote::Printed() {
  std::lock_guard<std::mutex> hold(Lock);
  return Said;
}
