// What the main window asks of the debugger windows while it debugs: the
// watch window, the RAM window and the stopwatch. The windows themselves
// come later; until then TDebuggerWindowStandIns keeps what it is given
// (the bound simulator, the listed variables, the added watches, the
// counters) and a log of the calls in order.
#pragma once

#include <string>
#include <vector>

#include "compiler/sim/debugger.h"
#include "ide/debugger-tools/hover_eval.h"

namespace qb::ide {

class IDebuggerWindows {
 public:
  virtual ~IDebuggerWindows() = default;
  // --- watch window
  // Hides the peripheral-freeze and advanced-breakpoint check boxes.
  virtual void WatchHideStartOptions() = 0;
  // Removes every watch, clears the value editor and the variable list and
  // makes the list unsorted.
  virtual void WatchClear() = 0;
  virtual void WatchBind(TAbstractDebuger* sim) = 0;
  virtual void WatchAddVariable(const std::string& name, TWatchClass* entry) = 0;
  virtual void WatchSetSorted(bool sorted) = 0;
  virtual void WatchLoad(const std::string& fileName) = 0;
  virtual void WatchSave(const std::string& fileName) = 0;
  virtual void WatchSetRefreshTimer(bool enabled) = 0;
  // The running state while a command runs, the idle state after it.
  virtual void WatchShowRunning(bool running) = 0;
  // Add To Watch List: the variable's entry and the members and targets
  // down to the named one (expanded).
  virtual void WatchAdd(const TResolvedChain& chain) = 0;
  virtual void WatchRepaint() = 0;
  // --- RAM window
  virtual void RamBind(TAbstractDebuger* sim) = 0;
  virtual void RamNotifyRun() = 0;
  virtual void RamSuspendHistory(bool suspended) = 0;
  virtual void RamRepaint() = 0;
  // --- stopwatch
  virtual void StopwatchSetDevice(const std::string& device) = 0;
  virtual void StopwatchBind(TAbstractDebuger* sim) = 0;
  virtual void StopwatchReset() = 0;
  virtual void StopwatchSetClock(double megahertz) = 0;
  // A command ended: the counters are refreshed from the simulator.
  virtual void StopwatchCommandEnded() = 0;
  // --- jump-to-interrupt dialog
  // Shown modally with the vectors that hold a handler (name, word address)
  // and all the device's vectors; the chosen vector's address, or -1 when
  // the dialog was cancelled or nothing was selected.
  virtual int64_t ChooseInterrupt(const std::vector<std::pair<std::string, int64_t>>& handlers,
                                  const std::vector<std::pair<std::string, int64_t>>& vectors) = 0;
  // --- all of them
  virtual void Unbind() = 0;
};

// Not final: the watch window derives its calls from it, keeping the log.
class TDebuggerWindowStandIns : public IDebuggerWindows {
 public:
  // The calls in order, by name ("WatchBind", "RamNotifyRun" ...).
  std::vector<std::string> Calls;
  TAbstractDebuger* WatchSimulator = nullptr;
  TAbstractDebuger* RamSimulator = nullptr;
  TAbstractDebuger* StopwatchSimulator = nullptr;
  std::vector<std::string> Variables;
  // Added watches: the names from the variable to the named member.
  std::vector<std::vector<std::string>> Watches;
  bool Sorted = true, RefreshTimer = false, Running = false, HistorySuspended = false;
  std::string Device;
  double ClockMHz = 0;
  int64_t Cycles = 0;  // the simulator's total at the last command's end

  void WatchHideStartOptions() override { Calls.push_back("WatchHideStartOptions"); }
  void WatchClear() override;
  void WatchBind(TAbstractDebuger* sim) override;
  void WatchAddVariable(const std::string& name, TWatchClass* entry) override;
  void WatchSetSorted(bool sorted) override;
  void WatchLoad(const std::string& fileName) override;
  void WatchSave(const std::string& fileName) override;
  void WatchSetRefreshTimer(bool enabled) override;
  void WatchShowRunning(bool running) override;
  void WatchAdd(const TResolvedChain& chain) override;
  void WatchRepaint() override { Calls.push_back("WatchRepaint"); }
  void RamBind(TAbstractDebuger* sim) override;
  void RamNotifyRun() override { Calls.push_back("RamNotifyRun"); }
  void RamSuspendHistory(bool suspended) override;
  void RamRepaint() override { Calls.push_back("RamRepaint"); }
  void StopwatchSetDevice(const std::string& device) override;
  void StopwatchBind(TAbstractDebuger* sim) override;
  void StopwatchReset() override;
  void StopwatchSetClock(double megahertz) override;
  void StopwatchCommandEnded() override;
  // The stand-in for the dialog answers with ChosenInterrupt.
  int64_t ChooseInterrupt(const std::vector<std::pair<std::string, int64_t>>& handlers,
                          const std::vector<std::pair<std::string, int64_t>>& vectors) override;
  int64_t ChosenInterrupt = -1;
  std::vector<std::pair<std::string, int64_t>> OfferedHandlers;
  void Unbind() override;
};

}  // namespace qb::ide
