/*
 * Plays the robot on a pseudo-terminal: a worker thread reads command bytes, cuts them into lines
 * at the line feeds, records them and answers. Tests and worker share the queues, flags and
 * records under one mutex, and a condition variable wakes waiting tests once a chunk has been
 * handled. Scripted replies are used up first, then the built-in answers unless silenced. Closing
 * the master side, by hang-up, end of lifetime or destruction, is what ends the line, and the
 * worker returns when it finds it closed.
 */
#include "FakeKhepera.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>

CFakeKhepera::CFakeKhepera(std::chrono::milliseconds lifetime) {
  char name[256] = {};
  if (::openpty(&Master, &SlaveFd, name, nullptr, nullptr) != 0) {
    // Without a pseudo-terminal no worker starts, and IsOpen tells the test so.
    Master = SlaveFd = -1;
    return;
  }
  Slave = name;
  ::fcntl(Master, F_SETFL, ::fcntl(Master, F_GETFL) | O_NONBLOCK);
  ::fcntl(Master, F_SETFD, FD_CLOEXEC);
  ::fcntl(SlaveFd, F_SETFD, FD_CLOEXEC);
  const auto deadline = std::chrono::steady_clock::now() + lifetime;
  Worker = std::thread([this, deadline] { Run(deadline); });
}

CFakeKhepera::~CFakeKhepera() {
  {
    // The lock has to be released before the join, because the worker takes it to see Stop. The
    // descriptors are closed only after the worker has ended.
    std::lock_guard<std::mutex> lock(Mutex);
    Stop = true;
  }
  if (Worker.joinable()) Worker.join();
  CloseMaster();
  if (SlaveFd >= 0) ::close(SlaveFd);
}

void CFakeKhepera::Script(std::string reply) {
  std::lock_guard<std::mutex> lock(Mutex);
  Scripted.push_back(std::move(reply));
}

void CFakeKhepera::SetSilent(bool silent) {
  std::lock_guard<std::mutex> lock(Mutex);
  Silent = silent;
}

void CFakeKhepera::SetProximity(std::vector<Readings> sequence) {
  std::lock_guard<std::mutex> lock(Mutex);
  // An empty sequence keeps the old readings, because Answer divides by the size; the count
  // restarts either way.
  if (!sequence.empty()) Proximity = std::move(sequence);
  ProximityCount = 0;
}

void CFakeKhepera::Send(const std::string& bytes) {
  std::lock_guard<std::mutex> lock(Mutex);
  WriteAll(bytes);
}

void CFakeKhepera::PauseReading(bool paused) {
  std::lock_guard<std::mutex> lock(Mutex);
  Paused = paused;
}

std::vector<std::string> CFakeKhepera::Lines() const {
  std::lock_guard<std::mutex> lock(Mutex);
  return Received_;
}

std::string CFakeKhepera::Received() const {
  std::lock_guard<std::mutex> lock(Mutex);
  return Bytes;
}

bool CFakeKhepera::WaitForLines(std::size_t count, std::chrono::milliseconds timeout) const {
  std::unique_lock<std::mutex> lock(Mutex);
  // The condition is also tested before the first wait, so lines that came earlier count.
  return Changed.wait_for(lock, timeout, [&] { return Received_.size() >= count; });
}

bool CFakeKhepera::WaitForBytes(std::size_t count, std::chrono::milliseconds timeout) const {
  std::unique_lock<std::mutex> lock(Mutex);
  return Changed.wait_for(lock, timeout, [&] { return Bytes.size() >= count; });
}

void CFakeKhepera::Hangup() {
  std::lock_guard<std::mutex> lock(Mutex);
  CloseMaster();
}

void CFakeKhepera::CloseMaster() {
  if (Master >= 0) ::close(Master);
  Master = -1;
}

// Writes while holding the mutex; the master is non-blocking, so wait for room briefly.
void CFakeKhepera::WriteAll(const std::string& bytes) {
  std::size_t done = 0;
  int stalls = 0;
  // Allows 1000 waits of up to 10 ms, about ten seconds in all, then drops the rest. Progress
  // doesn't reset the count.
  while (Master >= 0 && done < bytes.size() && stalls < 1000) {
    const ssize_t n = ::write(Master, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno != EAGAIN && errno != EINTR) return;
    pollfd entry{Master, POLLOUT, 0};
    ::poll(&entry, 1, 10);
    ++stalls;
  }
}

// Takes no lock itself; Run calls it with the mutex held, which guards the proximity count.
std::string CFakeKhepera::Answer(const std::string& line) {
  if (line.empty()) return "?\r\n";
  const char letter = static_cast<char>(std::tolower(static_cast<unsigned char>(line[0])));
  std::string reply(1, letter);
  switch (line[0]) {
    case 'B':
      reply += ",5.2,1";
      break;
    case 'E':
    case 'H':
      reply += ",0,0";
      break;
    case 'I':
    case 'R':
      reply += ",0";
      break;
    case 'K':
      reply += ",0,0,0,0,0,0";
      break;
    case 'N': {
      // With two readings in the sequence, the third N has count 2 and gets entry 0 again.
      const Readings& r = Proximity[ProximityCount++ % Proximity.size()];
      for (std::int32_t v : r) {
        reply += ',';
        reply += std::to_string(v);
      }
      break;
    }
    case 'O':
      reply += ",0,0,0,0,0,0,0,0";
      break;
    case 'T':
      reply += ",ok";
      break;
    // Other letters get the bare acknowledgement: "D,5,5" is answered by "d" and the line end.
    default:
      break;
  }
  return reply + "\r\n";
}

void CFakeKhepera::Run(std::chrono::steady_clock::time_point deadline) {
  char chunk[4096];
  for (;;) {
    int master;
    {
      std::lock_guard<std::mutex> lock(Mutex);
      if (Stop || Master < 0) return;
      if (std::chrono::steady_clock::now() >= deadline) {
        CloseMaster();
        return;
      }
      // poll ignores a negative descriptor, so while paused the loop merely sleeps 10 ms a round
      // and the controller's bytes pile up unread.
      master = Paused ? -1 : Master;
    }
    pollfd entry{master, POLLIN, 0};
    ::poll(&entry, 1, 10);
    if (!(entry.revents & POLLIN)) continue;
    std::lock_guard<std::mutex> lock(Mutex);
    // The lock was free during poll, so Hangup may have closed the master in the meantime.
    if (Master < 0) return;
    const ssize_t n = ::read(Master, chunk, sizeof chunk);
    if (n <= 0) continue;
    Bytes.append(chunk, static_cast<std::size_t>(n));
    for (ssize_t i = 0; i < n; ++i) {
      if (chunk[i] != '\n') {
        // Partial outlives the read, so a line that arrives in two pieces is still recorded as
        // one.
        Partial += chunk[i];
        continue;
      }
      Received_.push_back(Partial);
      if (!Scripted.empty()) {
        WriteAll(Scripted.front());
        Scripted.pop_front();
      } else if (!Silent) {
        WriteAll(Answer(Partial));
      }
      Partial.clear();
    }
    Changed.notify_all();
  }
}
