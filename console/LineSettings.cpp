/*
 * Turns a plain baud number into the system's speed constant and edits a termios structure in
 * memory to match. Nothing here touches a device: the caller fetches the settings first and hands
 * the result to tcsetattr afterwards. One table serves both the yes/no query and the set-up, so a
 * rate that passes the query is also found by the set-up.
 */
#include "LineSettings.h"

#include <cerrno>

namespace {

struct CBaudSpeed {
  std::uint32_t Baud;
  speed_t Speed;
};

constexpr CBaudSpeed kSpeeds[] = {
    {50, B50},           {75, B75},           {110, B110},         {134, B134},
    {150, B150},         {200, B200},         {300, B300},         {600, B600},
    {1200, B1200},       {1800, B1800},       {2400, B2400},       {4800, B4800},
    {9600, B9600},       {19200, B19200},     {38400, B38400},     {57600, B57600},
    {115200, B115200},   {230400, B230400},   {460800, B460800},   {500000, B500000},
    {576000, B576000},   {921600, B921600},   {1000000, B1000000}, {1152000, B1152000},
    {1500000, B1500000}, {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000},
    {3500000, B3500000}, {4000000, B4000000},
};

const CBaudSpeed* FindSpeed(std::uint32_t baudRate) {
  for (const CBaudSpeed& entry : kSpeeds) {
    if (entry.Baud == baudRate) return &entry;
  }
  return nullptr;
}

}  // namespace

bool IsLineSpeed(std::uint32_t baudRate) { return FindSpeed(baudRate) != nullptr; }

bool ApplyRobotLine(termios& settings, std::uint32_t baudRate) {
  const CBaudSpeed* match = FindSpeed(baudRate);
  // Tested before the first edit, so a refused rate such as 12345 leaves settings exactly as they
  // were.
  if (match == nullptr) {
    errno = EINVAL;
    return false;
  }
  // Binary transfer: no break, parity, stripping, CR/NL mapping or XON/XOFF on input.
  settings.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | IGNPAR | PARMRK | INPCK | ISTRIP |
                                             INLCR | IGNCR | ICRNL | IXON | IXOFF | IXANY);
  settings.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  settings.c_lflag &=
      ~static_cast<tcflag_t>(ECHO | ECHOE | ECHOK | ECHONL | ICANON | ISIG | IEXTEN);
  // 8 data bits, no parity, one stop bit, no RTS/CTS; receiver on, modem status ignored.
  settings.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS);
  settings.c_cflag |= CS8 | CREAD | CLOCAL;
  if (cfsetispeed(&settings, match->Speed) != 0) return false;
  return cfsetospeed(&settings, match->Speed) == 0;
}

void ApplyImmediateReads(termios& settings) {
  // These two slots govern reads only in non-canonical mode, which ApplyRobotLine selects by
  // clearing ICANON.
  settings.c_cc[VMIN] = 1;
  settings.c_cc[VTIME] = 0;
}
