#include "PictureThread.h"

#include <QFont>
#include <QImage>
#include <QPainter>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>

#include "EndSignals.h"
#include "GuiApplication.h"

namespace {

std::mutex Lock;
std::condition_variable Changed;
std::deque<std::packaged_task<void()>*> Queue;
std::thread Thread;
int Users = 0;         // Start calls not yet ended
bool Serving = false;  // the thread takes work
bool Quit = false;     // the thread ends once its queue is empty

// The fonts the arena picture draws with, each made ready by drawing a
// little with it (the glyphs are drawn as the pictures need them).
void MakeFontsReady() {
  QImage image(16, 16, QImage::Format_RGB32);
  image.fill(Qt::white);  // drawn over, so not left as it came
  QPainter painter(&image);
  for (int size : {9, 11}) {
    painter.setFont(QFont("DejaVu Sans", size));
    painter.drawText(QRectF(0, 0, 16, 16), Qt::AlignCenter, "0");
  }
}

void Serve() {
  MakeFontsReady();
  std::unique_lock lock(Lock);
  for (;;) {
    Changed.wait(lock, [] { return !Queue.empty() || Quit; });
    if (Queue.empty()) return;
    std::packaged_task<void()>* task = Queue.front();
    Queue.pop_front();
    lock.unlock();
    (*task)();
    lock.lock();
  }
}

// Takes `task` for the thread; false when it is not serving.
bool Post(std::packaged_task<void()>& task) {
  {
    std::lock_guard guard(Lock);
    if (!Serving) return false;
    Queue.push_back(&task);
  }
  Changed.notify_all();
  return true;
}

}  // namespace

void StartPictureThread() {
  EnsureGuiApplication();
  std::lock_guard guard(Lock);
  ++Users;
  if (Serving) return;
  Quit = false;
  try {
    // Signals stay with the program's own threads.
    Thread = ThreadWithoutSignals(Serve);
    Serving = true;
  } catch (const std::system_error&) {
    // Without the thread, each job is done by whoever waits for it.
  }
}

void StopPictureThread() {
  std::thread ending;
  {
    std::lock_guard guard(Lock);
    if (Users == 0 || --Users > 0 || !Serving) return;
    Serving = false;
    Quit = true;
    ending = std::move(Thread);
  }
  Changed.notify_all();
  ending.join();
}

bool PictureThreadServing() {
  std::lock_guard guard(Lock);
  return Serving;
}

CPictureJob::CPictureJob(std::function<void()> work) : Task(std::move(work)) {
  Done = Task.get_future();
  Taken = Post(Task);
}

CPictureJob::~CPictureJob() {
  if (Waited) return;
  if (!Taken) Task();
  Done.wait();  // a failure of the work is not thrown out of here
}

void CPictureJob::Wait() {
  if (Waited) return;
  Waited = true;
  if (!Taken) Task();
  Done.get();
}
