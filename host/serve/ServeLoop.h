// The served robot's loop on one thread: the world advances in real time
// (times a speed-up), and between its ticks the client's command lines are
// answered by the register command set. With a line rate, every byte takes
// its time on the line in both directions (10 bits a byte), as on a real
// serial line; without one, lines are answered as soon as they come.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <string>

#include "LineReader.h"
#include "Odometry.h"
#include "PtyLink.h"
#include "RegisterKhepera.h"
#include "RobotProtocol.h"

class CRun;

struct CServeSettings {
  int Baud = 9600;  // 0: no pacing
  double Speedup = 1.0;
  std::FILE* Log = nullptr;     // each line in and reply out, with its time; null: none
  std::uint64_t TickLimit = 0;  // the world stops after this many ticks; 0: never
};

// Counted by the loop's thread; others may read them while it runs.
struct CServeCounts {
  using Count = std::atomic<std::uint64_t>;
  Count Clients{0};  // clients that opened the line
  Count Hangups{0};  // clients that closed it again
  Count Lines{0};    // command lines answered
  Count Errors{0};   // of those, answered with the error reply
  Count BytesIn{0};
  Count BytesOut{0};
  Count LateTicks{0};  // ticks dropped because the machine fell behind
};

class CServeLoop {
 public:
  using Clock = std::chrono::steady_clock;

  // run may be null (a robot outside any world: no ticks); its observers
  // see each tick. The robot's registers are those `commands` is bound to.
  CServeLoop(const CServeSettings& settings, CPtyLink& link, CRegisterKhepera& commands, CRun* run);

  // Waits at most maxWait for something to do, then does everything that is due.
  void Pump(std::chrono::nanoseconds maxWait);

  bool ClientConnected() const { return Client; }
  // The world has run its TickLimit ticks, or its run has ended otherwise
  // (an end signal, say).
  bool WorldDone() const;
  const CServeCounts& Counts() const { return Stats; }
  double WallSeconds() const;

 private:
  struct CTimedByte {
    char Byte;
    Clock::time_point Due;  // when it has fully crossed the line
  };

  void CheckClient();
  void ReadInput(Clock::time_point now);
  void HandleByte(const CTimedByte& b);
  void Tick();
  void WriteOutput(Clock::time_point now);
  void Queue(const std::string& reply, Clock::time_point at);
  void LogLine(char direction, const std::string& text, Clock::time_point at);
  Clock::time_point NextEvent() const;

  CServeSettings Settings;
  CPtyLink& Link;
  CRegisterKhepera& Commands;
  CRobotProtocol Protocol;
  CRun* Run;
  COdometry Odometry;
  CLineReader Reader{CRobotProtocol::kMaxLine};
  Clock::duration ByteTime{0};
  Clock::duration TickTime{0};
  Clock::time_point Start;
  Clock::time_point NextTick;
  Clock::time_point InFreeAt;
  Clock::time_point OutFreeAt;
  std::deque<CTimedByte> In;
  std::deque<CTimedByte> Out;
  bool Client = false;
  bool WriteBlocked = false;
  std::string Line;
  CServeCounts Stats;
};
