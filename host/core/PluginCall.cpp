#include "PluginCall.h"

#include <setjmp.h>
#include <signal.h>

#include <cstring>
#include <exception>
#include <vector>

namespace {

constexpr int kCaught[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL};

// This thread's call in progress, if any; the handler jumps back to it. Per
// thread, since a fault on another thread (the trace's writer, say) while a
// plug-in is called is not the plug-in's, and no thread may jump onto
// another's stack.
thread_local sigjmp_buf* volatile Landing = nullptr;
thread_local volatile sig_atomic_t CaughtSignal = 0;
bool NetUp = false;
struct sigaction Previous[sizeof kCaught / sizeof kCaught[0]];
std::vector<char> AlternateStack;
stack_t PreviousStack;  // the process's own alternate stack, if any, put back afterwards

void OnCrash(int signal) {
  if (Landing) {
    CaughtSignal = signal;
    siglongjmp(*Landing, 1);
  }
  // Not inside a plug-in call: the host's own fault, handled as without the net.
  ::signal(signal, SIG_DFL);
  ::raise(signal);
}

std::string SignalName(int signal) {
  switch (signal) {
    case SIGSEGV:
      return "a bad memory access (SIGSEGV)";
    case SIGBUS:
      return "a bus error (SIGBUS)";
    case SIGFPE:
      return "an arithmetic fault (SIGFPE)";
    case SIGILL:
      return "an illegal instruction (SIGILL)";
    default:
      return "signal " + std::to_string(signal);
  }
}

}  // namespace

void CallPlugin(void (*fn)(void*), void* context) {
  sigjmp_buf landing;
  sigjmp_buf* const outer = Landing;
  // No signal mask saved: the handler runs with its signal unblocked.
  if (sigsetjmp(landing, 0) != 0) {
    Landing = outer;
    throw CPluginFault("crashed with " + SignalName(CaughtSignal), CaughtSignal);
  }
  Landing = NetUp ? &landing : nullptr;
  try {
    fn(context);
  } catch (const std::exception& e) {
    Landing = outer;
    throw CPluginFault(std::string("threw an exception: ") + e.what(), 0);
  } catch (...) {
    Landing = outer;
    throw CPluginFault("threw an exception that is no std::exception", 0);
  }
  Landing = outer;
}

CCallOutsideNet::CCallOutsideNet() : Saved(Landing) { Landing = nullptr; }

CCallOutsideNet::~CCallOutsideNet() { Landing = static_cast<sigjmp_buf*>(Saved); }

CCrashNet::CCrashNet() {
  // Its own stack, so that a plug-in that overflows its stack is caught too.
  AlternateStack.resize(std::max<std::size_t>(SIGSTKSZ, 64 * 1024));
  stack_t stack{};
  stack.ss_sp = AlternateStack.data();
  stack.ss_size = AlternateStack.size();
  ::sigaltstack(&stack, &PreviousStack);
  struct sigaction action {};
  action.sa_handler = OnCrash;
  action.sa_flags = SA_ONSTACK | SA_NODEFER;
  sigemptyset(&action.sa_mask);
  for (std::size_t i = 0; i < sizeof kCaught / sizeof kCaught[0]; ++i)
    ::sigaction(kCaught[i], &action, &Previous[i]);
  NetUp = true;
}

CCrashNet::~CCrashNet() {
  NetUp = false;
  for (std::size_t i = 0; i < sizeof kCaught / sizeof kCaught[0]; ++i)
    ::sigaction(kCaught[i], &Previous[i], nullptr);
  if (PreviousStack.ss_flags & SS_DISABLE) {
    stack_t off{};
    off.ss_flags = SS_DISABLE;
    ::sigaltstack(&off, nullptr);
  } else {
    PreviousStack.ss_flags = 0;
    ::sigaltstack(&PreviousStack, nullptr);
  }
}
