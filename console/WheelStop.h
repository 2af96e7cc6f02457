// Stopping the wheels at the end, whatever cut the last exchange short: the
// speed command D,0,0 and its reply, awaited for a limited time.
#pragma once

#include "Khepera.h"
#include "SerialPort.h"

inline constexpr int kStopReplyMs = 1000;

// Drops what is waiting on the line, sends D,0,0 and waits at most
// timeoutMs for its acknowledgement, skipping the replies of an exchange cut
// short before it. The port's interrupt flag is cleared and its timeout set
// for the stop. True when the robot acknowledged.
bool StopWheels(CSerialPort& port, CKhepera& khepera, int timeoutMs = kStopReplyMs);
