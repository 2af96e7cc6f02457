// The served robot's end of a pseudo-terminal: the master side, with the
// slave side published as a symbolic link that a client opens as it would
// open a serial device. The line is raw, 8 data bits. The master notices a
// client that closes the slave (a hang-up) and one that opens it again.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>

class CPtyLink {
 public:
  CPtyLink() = default;
  ~CPtyLink() { Close(); }
  CPtyLink(const CPtyLink&) = delete;
  CPtyLink& operator=(const CPtyLink&) = delete;

  // Opens the pseudo-terminal and links `link` to its slave side. An existing
  // file is refused, except a dangling link (left by a serve that was killed),
  // which is replaced. False with a message.
  bool Open(const std::string& link, std::string& error);
  // Removes the link (if it is still ours) and closes the master.
  void Close();

  int Handle() const { return Master; }
  const std::string& SlavePath() const { return Slave; }
  const std::string& LinkPath() const { return Link; }

  // No client has the slave open (it was closed, or never opened since Open).
  bool HungUp() const;
  // Reads what has arrived, without waiting: the count, 0 for nothing, -1 when
  // no client holds the line.
  ssize_t Read(char* buffer, std::size_t size);
  // Writes without waiting: the count taken (maybe 0), -1 when no client holds the line.
  ssize_t Write(const char* buffer, std::size_t size);
  // Drops what the line holds in either direction.
  void Flush();

 private:
  int Master = -1;
  std::string Slave;
  std::string Link;
};
