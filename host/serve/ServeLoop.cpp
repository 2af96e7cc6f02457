/*
 * Serves a client's command lines and advances the world on one timeline. ReadInput stamps each
 * byte with the time it finishes crossing the line, HandleByte builds lines and has them answered,
 * and Queue stamps the reply bytes that WriteOutput later sends. Pump merges input bytes with
 * world ticks by these stamps, so a command acts at its arrival time and not when the loop
 * happened to wake.
 */
#include "ServeLoop.h"

#include <poll.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <ctime>

#include "Run.h"

namespace {

// Bytes waiting on either side beyond which the line is not read: the client's
// writes then wait, as they would on a real line.
constexpr std::size_t kBacklog = 4096;
// How far the world may fall behind real time before the missed ticks are dropped.
constexpr std::chrono::milliseconds kMaxLag(500);
// How often a line without a client is looked at again.
constexpr std::chrono::milliseconds kClientPoll(20);

}  // namespace

CServeLoop::CServeLoop(const CServeSettings& settings, CPtyLink& link, CRegisterKhepera& commands,
                       CRun* run)
    : Settings(settings), Link(link), Commands(commands), Protocol(commands), Run(run) {
  // At 9600 baud a byte takes 10 / 9600 s, about 1.04 ms. With Baud 0 ByteTime stays zero and
  // bytes are due at once.
  if (Settings.Baud > 0)
    ByteTime = std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(10.0 / Settings.Baud));
  // A 10 ms tick at Speedup 2 is due every 5 ms. TickTime must come out above zero, since Pump
  // divides by it.
  if (Run != nullptr)
    TickTime = std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(Run->Simulation().TickMs() * 0.001 / Settings.Speedup));
  Start = Clock::now();
  NextTick = Start + TickTime;
  InFreeAt = OutFreeAt = Start;
}

bool CServeLoop::WorldDone() const {
  if (Run == nullptr) return false;
  return Run->Stopped() ||
         (Settings.TickLimit > 0 && Run->Simulation().Ticks() >= Settings.TickLimit);
}

double CServeLoop::WallSeconds() const {
  return std::chrono::duration<double>(Clock::now() - Start).count();
}

// Acts only when the line's state differs from Client, so it can be called from several places and
// still count each change once.
void CServeLoop::CheckClient() {
  const bool hungUp = Link.HungUp();
  if (Client && hungUp) {
    // The client went away: the robot stops, and what was on the line is lost.
    Client = false;
    ++Stats.Hangups;
    Commands.SetSpeed(0, 0);
    In.clear();
    Out.clear();
    Reader.Clear();
    WriteBlocked = false;
    LogLine('-', "hang-up", Clock::now());
  } else if (!Client && !hungUp) {
    Client = true;
    ++Stats.Clients;
    // Replies queued for the last client may have pushed OutFreeAt into the future; a new client
    // starts with an idle line.
    InFreeAt = OutFreeAt = Clock::now();
    LogLine('+', "client", Clock::now());
  }
}

CServeLoop::Clock::time_point CServeLoop::NextEvent() const {
  Clock::time_point next = Clock::time_point::max();
  if (Run != nullptr && !WorldDone()) next = NextTick;
  if (!In.empty()) next = std::min(next, In.front().Due);
  // Blocked output is left out: its bytes are already due and would make every wait zero. Pump
  // waits for POLLOUT instead.
  if (!Out.empty() && !WriteBlocked) next = std::min(next, Out.front().Due);
  return next;
}

void CServeLoop::Pump(std::chrono::nanoseconds maxWait) {
  CheckClient();
  Clock::time_point now = Clock::now();
  auto wait = std::min<Clock::duration>(
      maxWait, std::max<Clock::duration>(NextEvent() - now, Clock::duration::zero()));
  // poll ignores a negative descriptor, so without a client this is a plain sleep. Polling the
  // hung-up master would return at once each time.
  pollfd p{-1, 0, 0};
  if (Client) {
    p.fd = Link.Handle();
    if (In.size() < kBacklog && Out.size() < kBacklog) p.events |= POLLIN;
    if (WriteBlocked) p.events |= POLLOUT;
  } else {
    wait = std::min<Clock::duration>(wait, kClientPoll);
  }
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(wait).count();
  const timespec timeout{static_cast<std::time_t>(ns / 1000000000),
                         static_cast<long>(ns % 1000000000)};
  const int ready = ::ppoll(&p, 1, &timeout, nullptr);
  now = Clock::now();
  if (ready > 0 && (p.revents & POLLOUT)) WriteBlocked = false;
  if (ready > 0 && (p.revents & (POLLHUP | POLLERR))) CheckClient();
  if (Client && ready > 0 && (p.revents & POLLIN)) ReadInput(now);

  // Bytes and ticks in the order of their times.
  if (Run != nullptr && now - NextTick > kMaxLag) {
    // Whole ticks are dropped, which keeps the rhythm: with 10 ms ticks and a lag of 507 ms, 50
    // are skipped and NextTick is 7 ms behind.
    const auto behind = (now - NextTick) / TickTime;
    Stats.LateTicks += static_cast<std::uint64_t>(behind);
    NextTick += behind * TickTime;
  }
  for (;;) {
    const Clock::time_point byte = In.empty() ? Clock::time_point::max() : In.front().Due;
    const Clock::time_point tick =
        Run != nullptr && !WorldDone() ? NextTick : Clock::time_point::max();
    if (std::min(byte, tick) > now) break;
    // On a tie the byte goes first, so a command that completes exactly at a tick's time already
    // counts in that tick.
    if (byte <= tick) {
      const CTimedByte b = In.front();
      In.pop_front();
      HandleByte(b);
    } else {
      Tick();
    }
  }
  WriteOutput(now);
}

void CServeLoop::ReadInput(Clock::time_point now) {
  char chunk[1024];
  const ssize_t n = Link.Read(chunk, sizeof chunk);
  if (n < 0) {
    CheckClient();
    return;
  }
  Stats.BytesIn += static_cast<std::uint64_t>(n);
  for (ssize_t i = 0; i < n; ++i) {
    // A byte has arrived once it has crossed the line after the one before it.
    InFreeAt = std::max(InFreeAt, now) + ByteTime;
    In.push_back({chunk[i], InFreeAt});
  }
}

void CServeLoop::HandleByte(const CTimedByte& b) {
  bool overlong = false;
  if (!Reader.Push(b.Byte, Line, overlong)) return;
  LogLine('<', overlong ? Line + "..." : Line, b.Due);
  const std::string reply =
      overlong ? CRobotProtocol::ErrorReply(CRobotProtocol::kOverlong) : Protocol.Answer(Line);
  ++Stats.Lines;
  if (reply[0] == '?') ++Stats.Errors;
  // The reply's closing carriage return and line feed are left out of the log.
  LogLine('>', reply.substr(0, reply.size() - 2), b.Due);
  // The reply is timed from the line's last byte, so a late wake-up does not add to the delay.
  Queue(reply, b.Due);
}

void CServeLoop::Queue(const std::string& reply, Clock::time_point at) {
  for (char c : reply) {
    OutFreeAt = std::max(OutFreeAt, at) + ByteTime;
    Out.push_back({c, OutFreeAt});
  }
}

void CServeLoop::Tick() {
  // One tick a time: the line's bytes come between them.
  const CSimulation& sim = Run->Simulation();
  const std::uint64_t before = sim.Ticks();
  Run->Tick(1);
  NextTick += TickTime;
  // A run that has ended may refuse the tick; the wheel counters must then stay where they are.
  if (sim.Ticks() == before) return;
  if (CRegisterBlock* r = Commands.GetRegisters()) Odometry.Advance(*r, sim.TickMs());
}

void CServeLoop::WriteOutput(Clock::time_point now) {
  if (!Client || WriteBlocked) return;
  char chunk[1024];
  std::size_t count = 0;
  // Due times never decrease along the queue, so the first byte not yet due ends the search.
  // Whatever exceeds the chunk goes out in a later Pump.
  while (count < Out.size() && count < sizeof chunk && Out[count].Due <= now) {
    chunk[count] = Out[count].Byte;
    ++count;
  }
  if (count == 0) return;
  const ssize_t n = Link.Write(chunk, count);
  if (n < 0) {
    CheckClient();
    return;
  }
  Stats.BytesOut += static_cast<std::uint64_t>(n);
  // Only the bytes taken are removed; the rest keep their order and due times.
  Out.erase(Out.begin(), Out.begin() + n);
  // The line's buffer is full: wait until the client reads.
  if (static_cast<std::size_t>(n) < count) WriteBlocked = true;
}

void CServeLoop::LogLine(char direction, const std::string& text, Clock::time_point at) {
  if (Settings.Log == nullptr) return;
  std::string shown;
  for (unsigned char c : text) {
    // The backslash is escaped too, so an escape in the log can't be confused with text the client
    // sent. A carriage return shows as \x0d.
    if (std::isprint(c) && c != '\\') {
      shown += static_cast<char>(c);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", c);
      shown += hex;
    }
  }
  std::fprintf(Settings.Log, "%.6f %c %s\n", std::chrono::duration<double>(at - Start).count(),
               direction, shown.c_str());
}
