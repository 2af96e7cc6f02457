// Calls into a plug-in object with a net under them: an exception thrown
// out of the call, or, while a CCrashNet is up, a crash inside it (a bad
// memory access, an arithmetic fault, an illegal instruction), ends the call
// with a CPluginFault instead of ending the host, so that the host can still
// write what it has and name the plug-in. The object must not be called
// again: its state is unknown.
#pragma once

#include <stdexcept>
#include <string>

class CPluginFault : public std::runtime_error {
 public:
  CPluginFault(const std::string& what, int signal) : std::runtime_error(what), Signal(signal) {}
  int Signal;  // the signal of a crash, 0 for an exception
};

// Runs fn(context); throws CPluginFault when it throws or crashes.
void CallPlugin(void (*fn)(void*), void* context);

// Catches crashes inside CallPlugin while it exists (one at a time); a crash
// anywhere else ends the process as it would without it.
class CCrashNet {
 public:
  CCrashNet();
  ~CCrashNet();
  CCrashNet(const CCrashNet&) = delete;
  CCrashNet& operator=(const CCrashNet&) = delete;
};

// Within a plug-in call, code that is not the plug-in's (a Python controller
// called through the interface, say): a crash there is not caught while this
// lives, since jumping out of an interpreter's own code would leave it broken.
class CCallOutsideNet {
 public:
  CCallOutsideNet();
  ~CCallOutsideNet();
  CCallOutsideNet(const CCallOutsideNet&) = delete;
  CCallOutsideNet& operator=(const CCallOutsideNet&) = delete;

 private:
  void* Saved;
};
