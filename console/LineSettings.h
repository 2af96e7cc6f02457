// The line the robot needs, in termios terms: raw 8N1 at a given baud, receiver
// on, modem status ignored, no hardware or XON/XOFF flow control.
#pragma once

#include <termios.h>

#include <cstdint>

// Whether the system has a line speed for this baud rate.
bool IsLineSpeed(std::uint32_t baudRate);

// Changes settings for the robot's line; false (errno EINVAL) for a baud rate
// the system has no speed for. The modem control lines (HUPCL) are left alone.
bool ApplyRobotLine(termios& settings, std::uint32_t baudRate);

// Reads that come back as soon as one byte is there (with a non-blocking
// descriptor: at once, with what has arrived).
void ApplyImmediateReads(termios& settings);
