/*
 * Sends the stop command once, then keeps reading replies until a bare "d" arrives, the link is
 * lost, a wait times out or the deadline passes.
 */
#include "WheelStop.h"

#include <chrono>
#include <cstring>

bool StopWheels(CSerialPort& port, CKhepera& khepera, int timeoutMs) {
  if (!port.IsOpen() || port.Lost()) return false;
  // The end signal that led here is still set in the caller's flag; while the port watches it,
  // Write returns without sending D,0,0.
  port.SetInterrupt(nullptr);
  port.Discard();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  const auto left = [&deadline] {
    return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                deadline - std::chrono::steady_clock::now())
                                .count());
  };
  port.SetTimeout(timeoutMs);
  if (khepera.SetSpeed(0, 0)) return true;
  // A reply of the exchange before, still on its way, came first.
  char line[CKhepera::kTextSize];
  while (!port.Lost() && !port.TimedOut() && left() > 0) {
    if (std::strcmp(khepera.Text(), "d") == 0) return true;
    port.SetTimeout(left());
    if (khepera.ReadReply(line, sizeof line) && std::strcmp(line, "d") == 0) return true;
  }
  return false;
}
