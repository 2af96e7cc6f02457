// The console program's link to the robot over a POSIX terminal device: opens
// the port exclusively, sets up the line, reads exactly n bytes (waiting in
// poll) and writes whole buffers. Notices when the device goes away.
#pragma once

#include <termios.h>

#include <csignal>
#include <cstddef>
#include <cstdint>
#include <string>

#include "SerialLink.h"

class CSerialPort : public CSerialLink {
 public:
  CSerialPort() = default;
  ~CSerialPort() override;
  CSerialPort(const CSerialPort&) = delete;
  CSerialPort& operator=(const CSerialPort&) = delete;

  // Opens /dev/ttyS<portIndex>. Prints the failing step and its errno and
  // returns false at the first step that fails.
  bool Open(int portIndex, std::uint32_t baudRate);
  // The same for any terminal device.
  bool OpenDevice(const char* path, std::uint32_t baudRate);
  void Close();

  bool Read(std::size_t count, void* buffer) override;
  void Write(std::size_t count, const void* buffer) override;

  // Each wait for the line waits at most ms milliseconds (-1: for ever); a
  // read or write that waits longer fails, and TimedOut says so.
  void SetTimeout(int ms) { TimeoutMs = ms; }
  bool TimedOut() const { return TimedOutFlag; }
  // While *flag is not 0 (a signal handler sets it) reads and writes fail
  // at once, a wait under way included; null: never.
  void SetInterrupt(const volatile std::sig_atomic_t* flag) { Interrupt = flag; }
  bool Interrupted() const { return Interrupt != nullptr && *Interrupt != 0; }
  // Drops what has arrived and not been read.
  void Discard();

  bool IsOpen() const { return Handle >= 0; }
  // The device went away (hang-up, I/O error); reads fail from then on.
  bool Lost() const { return LinkLost; }
  // errno of the failure that lost the link, 0 for a hang-up that gave none.
  int LostError() const { return LostErrno; }
  const std::string& Device() const { return DevicePath; }
  // The set-up step that failed in the last Open ("CreateFile", ...; null
  // when none did) and the errno it printed.
  const char* SetUpStep() const { return FailedStep; }
  int SetUpError() const { return FailedErrno; }
  const termios& LineSettings() const { return Settings; }

 private:
  // Waits until the descriptor is ready for events; false once the link is lost.
  bool Wait(short events);
  void MarkLost(int error);
  // Prints the step's message, notes the failure, returns false.
  bool Report(const char* step, int error);
  // Refills the read-ahead buffer; false when the link fails.
  bool Fill();

  int Handle = -1;
  termios Settings{};
  std::string DevicePath;
  bool LinkLost = false;
  int LostErrno = 0;
  const char* FailedStep = nullptr;
  int FailedErrno = 0;
  // The last Wait saw a hang-up or an error condition.
  bool LastWaitTrouble = false;
  int TimeoutMs = -1;
  bool TimedOutFlag = false;
  const volatile std::sig_atomic_t* Interrupt = nullptr;
  // Bytes the system has delivered but Read hasn't handed out yet.
  unsigned char Pending[256] = {};
  std::size_t PendingBegin = 0;
  std::size_t PendingEnd = 0;
};
