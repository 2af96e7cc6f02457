// The layer's process-wide state as the rest of the layer reaches it
// (private to the layer; kept by Runtime.cpp).
#pragma once

class CDialog;
class CDialogWidget;

namespace winkit::detail {

// Counts calls from Qt into dialog code, so that a window destroyed inside one
// is deleted later, when no Qt code of it is on the stack any more.
class CDispatchGuard {
 public:
  CDispatchGuard();
  ~CDispatchGuard();
  CDispatchGuard(const CDispatchGuard&) = delete;
  CDispatchGuard& operator=(const CDispatchGuard&) = delete;
  static bool Active();
};

// Deletes the widget now, or after the current dispatch.
void DisposeWidget(CDialogWidget* widget);
void AddLive(CDialog* dialog);
void RemoveLive(CDialog* dialog);
// Whether the application the windows belong to is gone.
bool ApplicationGone();

}  // namespace winkit::detail
