/*
 * Builds the debugger windows and passes the main window's calls on to them, while watch calls go
 * through the replaceable Watch pointer. RamBind and StopwatchBind hand a simulator to their
 * window, and Unbind takes it back from the watch, RAM and stopwatch windows.
 */
#include "ide/debugger-tools/debugger_window_set.h"

#include "ide/debugger-tools/breakpoints_window.h"
#include "ide/debugger-tools/interrupt_dialog.h"
#include "ide/debugger-tools/ram_window.h"
#include "ide/debugger-tools/stopwatch_window.h"

namespace qb::ide {

TDebuggerWindowSet::TDebuggerWindowSet(TBreakpointModel& breakpoints, IDialogs* dialogs, QWidget* ramParent,
                                       QWidget* stopwatchParent, QWidget* breakpointsParent,
                                       QWidget* dialogParent) {
  Ram = new TfrmWatchRAM(ramParent);
  Stopwatch = new TfrmWatchClock(dialogs, stopwatchParent);
  BreakpointsWindow = new TfrmBreakPoints(breakpoints, breakpointsParent);
  InterruptDialog = new TfrmJumpToInterrupt(dialogParent);
  // A byte written in the RAM window: the watches and the dump show it.
  Ram->SetOnRefresh([this](int32_t, int32_t) {
    // Watch is read at each call, so the repaint reaches whichever watch window is set by then.
    Watch->WatchRepaint();
    Ram->RefreshRamGrid();
  });
}

void TDebuggerWindowSet::RamBind(TAbstractDebuger* sim) {
  Ram->SetDebugger(sim);
  Ram->ResetPages();
}

void TDebuggerWindowSet::RamSuspendHistory(bool suspended) {
  if (suspended)
    Ram->SuspendHistory();
  else
    Ram->ResumeHistory();
}

void TDebuggerWindowSet::RamRepaint() { Ram->RepaintRamGrid(); }

// The device name is not used: every device selects processor index 0.
void TDebuggerWindowSet::StopwatchSetDevice(const std::string&) { Stopwatch->SetProcessor(0); }
void TDebuggerWindowSet::StopwatchBind(TAbstractDebuger* sim) { Stopwatch->Bind(sim); }
void TDebuggerWindowSet::StopwatchReset() { Stopwatch->ResetCounters(); }
void TDebuggerWindowSet::StopwatchSetClock(double megahertz) { Stopwatch->SetClockMHz(megahertz); }

void TDebuggerWindowSet::StopwatchCommandEnded() {
  Stopwatch->SetActionFlag();
  Stopwatch->UpdateDisplay();
}

int64_t TDebuggerWindowSet::ChooseInterrupt(const std::vector<std::pair<std::string, int64_t>>& handlers,
                                            const std::vector<std::pair<std::string, int64_t>>& vectors) {
  // Runner is read at the call, so one set after construction still takes effect.
  return InterruptDialog->Choose(handlers, vectors, Runner);
}

// The windows stay alive; only their simulator pointer goes, for Watch through its own Unbind.
void TDebuggerWindowSet::Unbind() {
  Watch->Unbind();
  Ram->SetDebugger(nullptr);
  Stopwatch->Bind(nullptr);
}

}  // namespace qb::ide
