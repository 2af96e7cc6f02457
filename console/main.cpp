// wirewalk: opens the serial link to a Khepera, configures its speed
// controllers and runs the obstacle-avoidance behaviour until the device goes
// away or a signal (SIGINT, SIGTERM, SIGHUP) ends it: then the wheels are
// stopped first.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

#include "Behaviour.h"
#include "ConsoleOptions.h"
#include "Khepera.h"
#include "SerialPort.h"
#include "SourceVersion.h"
#include "WheelStop.h"

namespace {

// The program's fixed settings: /dev/ttyS1 at 9600 baud.
int PortIndex = 1;
int BaudRate = 9600;

// The device went away under the loop: say which and why.
void ReportLostLink(const CSerialPort& port) {
  if (port.LostError() != 0) {
    std::fprintf(stderr, "wirewalk: serial device %s lost: %s (errno %d)\n", port.Device().c_str(),
                 std::strerror(port.LostError()), port.LostError());
  } else {
    std::fprintf(stderr, "wirewalk: serial device %s lost: hung up\n", port.Device().c_str());
  }
}

volatile std::sig_atomic_t EndSignal = 0;

void OnEndSignal(int signal) {
  if (EndSignal) {  // a second one: end at once
    std::signal(signal, SIG_DFL);
    std::raise(signal);
    return;
  }
  EndSignal = signal;
}

// The end signals interrupt a wait on the line (no SA_RESTART).
void CatchEndSignals() {
  struct sigaction action {};
  action.sa_handler = OnEndSignal;
  sigemptyset(&action.sa_mask);
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) ::sigaction(signal, &action, nullptr);
}

// After the set-up step's own message ("CreateFile: 2"): the device and the
// system's reason, in words.
void ReportSetUpReason(const CSerialPort& port) {
  if (port.SetUpStep() == nullptr) return;
  const int e = port.SetUpError();
  const bool busy =
      std::strcmp(port.SetUpStep(), "CreateFile") == 0 && (e == EWOULDBLOCK || e == EBUSY);
  std::fflush(stdout);
  std::fprintf(stderr, "wirewalk: %s: %s%s\n", port.Device().c_str(), std::strerror(e),
               busy ? " (another program has the device open)" : "");
}

}  // namespace

int main(int argc, char** argv) {
  const CConsoleOptions options =
      ParseConsoleOptions(argc, argv, static_cast<std::uint32_t>(BaudRate));
  if (options.Action == CConsoleOptions::ACTION_HELP) {
    std::fputs(ConsoleUsage(), stdout);
    return 0;
  }
  if (options.Action == CConsoleOptions::ACTION_VERSION) {
    std::printf("wirewalk %s (source revision %s)\n", ProgramVersion(), SourceRevision());
    return 0;
  }
  if (options.Action == CConsoleOptions::ACTION_USAGE_ERROR) {
    std::fprintf(stderr, "wirewalk: %s\n", options.Error.c_str());
    std::fputs(ConsoleUsage(), stderr);
    return 2;
  }

  CSerialPort port;
  CKhepera khepera;
  const bool opened = options.Device.empty()
                          ? port.Open(PortIndex, options.BaudRate)
                          : port.OpenDevice(options.Device.c_str(), options.BaudRate);
  if (!opened) {
    // The program's fixed settings keep their output as it is; a port of
    // one's own gets the reason too.
    if (!options.Device.empty()) ReportSetUpReason(port);
    std::printf("error: InitPort\n");
    return 1;
  }
  khepera.SetPort(&port);
  CatchEndSignals();
  port.SetInterrupt(&EndSignal);
  BehaviourInit(khepera);
  // The pace is set by the two serial exchanges of each step.
  while (!port.Lost() && !EndSignal) BehaviourStep(khepera);
  if (EndSignal) {
    // The wheels stop before the program ends: a robot left driving would
    // go on into the wall.
    const int signal = EndSignal;
    if (!StopWheels(port, khepera))
      std::fprintf(stderr, "wirewalk: the robot did not acknowledge D,0,0 within 1 second\n");
    BehaviourDone(khepera);
    return 128 + signal;
  }
  ReportLostLink(port);
  BehaviourDone(khepera);
  return 1;
}
