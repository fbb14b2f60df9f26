// The debugger-idle signal: a process-wide flag that every debugger command
// of the main window lowers when it begins and raises when it ends (also when
// it ends with an error). Nothing waits on it; listeners are told of each
// change, and a command that finds it lowered knows that another command is
// running further up the stack.
#pragma once

#include <functional>

namespace qb::ide {

class TDebuggerIdleEvent {
 public:
  bool IsSet() const { return FSet; }
  void Set() { Change(true); }
  void Reset() { Change(false); }
  std::function<void(bool idle)> OnChange;

 private:
  void Change(bool on) {
    if (FSet == on) return;
    FSet = on;
    if (OnChange) OnChange(on);
  }
  bool FSet = false;  // created not signalled
};

// The one signal of the process.
TDebuggerIdleEvent& DebuggerIdleEvent();

// Lowers the signal for the life of a command and raises it at the end,
// whichever way the command leaves.
class TDebuggerCommandScope {
 public:
  TDebuggerCommandScope() { DebuggerIdleEvent().Reset(); }
  ~TDebuggerCommandScope() { DebuggerIdleEvent().Set(); }
  TDebuggerCommandScope(const TDebuggerCommandScope&) = delete;
  TDebuggerCommandScope& operator=(const TDebuggerCommandScope&) = delete;
};

}  // namespace qb::ide
