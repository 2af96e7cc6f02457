// A small fake Khepera on the master side of a pseudo-terminal: it records
// every line it receives and answers the robot's protocol, or with scripted
// raw replies. It hangs up by itself after its lifetime, so no test waits for ever.
#pragma once

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class CFakeKhepera {
 public:
  using Readings = std::array<std::int32_t, 8>;

  explicit CFakeKhepera(std::chrono::milliseconds lifetime = std::chrono::seconds(30));
  ~CFakeKhepera();
  CFakeKhepera(const CFakeKhepera&) = delete;
  CFakeKhepera& operator=(const CFakeKhepera&) = delete;

  bool IsOpen() const { return Master >= 0; }
  // The terminal device the controller opens.
  const std::string& SlavePath() const { return Slave; }
  // The slave side as the fake holds it open (for inspecting the line settings).
  int SlaveHandle() const { return SlaveFd; }

  // Raw bytes answering the next received line; queued replies go first.
  void Script(std::string reply);
  // Answer nothing beyond the scripted replies.
  void SetSilent(bool silent);
  // Readings for the protocol's N answers: the k-th N gets sequence[k % size].
  void SetProximity(std::vector<Readings> sequence);
  // Raw bytes to send now, unasked.
  void Send(const std::string& bytes);
  // Read nothing for a while (lets the controller's writes back up).
  void PauseReading(bool paused);

  // Complete lines received so far, without their line feeds.
  std::vector<std::string> Lines() const;
  // Every byte received so far.
  std::string Received() const;
  // Waits until at least count lines (or bytes) have come; false on timeout.
  bool WaitForLines(std::size_t count, std::chrono::milliseconds timeout) const;
  bool WaitForBytes(std::size_t count, std::chrono::milliseconds timeout) const;

  // Closes the master side: the controller's line is gone.
  void Hangup();

  // The protocol's answer to one command line.
  std::string Answer(const std::string& line);

 private:
  void Run(std::chrono::steady_clock::time_point deadline);
  void CloseMaster();
  void WriteAll(const std::string& bytes);

  int Master = -1;
  int SlaveFd = -1;
  std::string Slave;
  mutable std::mutex Mutex;
  mutable std::condition_variable Changed;
  std::deque<std::string> Scripted;
  std::vector<Readings> Proximity{Readings{}};
  std::size_t ProximityCount = 0;
  bool Silent = false;
  bool Paused = false;
  bool Stop = false;
  std::string Bytes;
  std::string Partial;
  std::vector<std::string> Received_;
  std::thread Worker;
};
