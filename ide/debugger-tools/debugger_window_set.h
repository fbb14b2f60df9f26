// The debugger windows the main window drives: the RAM window, the
// stopwatch, the Breakpoints window and the interrupt-jump dialog. The
// watch window's calls go to `Watch` (the watch window once it is set, the
// recording stand-in until then).
#pragma once

#include <QObject>
#include <functional>

#include "ide/debugger-tools/debugger_windows.h"

class QWidget;
class QDialog;

namespace qb::ide {

class IDialogs;
class TBreakpointModel;
class TfrmWatchRAM;
class TfrmWatchClock;
class TfrmBreakPoints;
class TfrmJumpToInterrupt;

class TDebuggerWindowSet final : public IDebuggerWindows {
 public:
  // The windows are made as children of the given parents (the docks);
  // the dialog of `dialogParent`.
  TDebuggerWindowSet(TBreakpointModel& breakpoints, IDialogs* dialogs, QWidget* ramParent,
                     QWidget* stopwatchParent, QWidget* breakpointsParent, QWidget* dialogParent);

  TfrmWatchRAM* Ram = nullptr;
  TfrmWatchClock* Stopwatch = nullptr;
  TfrmBreakPoints* BreakpointsWindow = nullptr;
  TfrmJumpToInterrupt* InterruptDialog = nullptr;
  TDebuggerWindowStandIns WatchStandIn;
  IDebuggerWindows* Watch = &WatchStandIn;
  // Runs the modal dialog (exec when empty).
  std::function<int(QDialog&)> Runner;

  void WatchHideStartOptions() override { Watch->WatchHideStartOptions(); }
  void WatchClear() override { Watch->WatchClear(); }
  void WatchBind(TAbstractDebuger* sim) override { Watch->WatchBind(sim); }
  void WatchAddVariable(const std::string& name, TWatchClass* entry) override { Watch->WatchAddVariable(name, entry); }
  void WatchSetSorted(bool sorted) override { Watch->WatchSetSorted(sorted); }
  void WatchLoad(const std::string& fileName) override { Watch->WatchLoad(fileName); }
  void WatchSave(const std::string& fileName) override { Watch->WatchSave(fileName); }
  void WatchSetRefreshTimer(bool enabled) override { Watch->WatchSetRefreshTimer(enabled); }
  void WatchShowRunning(bool running) override { Watch->WatchShowRunning(running); }
  void WatchAdd(const TResolvedChain& chain) override { Watch->WatchAdd(chain); }
  void WatchRepaint() override { Watch->WatchRepaint(); }
  void RamBind(TAbstractDebuger* sim) override;
  void RamNotifyRun() override {}
  void RamSuspendHistory(bool suspended) override;
  void RamRepaint() override;
  void StopwatchSetDevice(const std::string& device) override;
  void StopwatchBind(TAbstractDebuger* sim) override;
  void StopwatchReset() override;
  void StopwatchSetClock(double megahertz) override;
  void StopwatchCommandEnded() override;
  int64_t ChooseInterrupt(const std::vector<std::pair<std::string, int64_t>>& handlers,
                          const std::vector<std::pair<std::string, int64_t>>& vectors) override;
  void Unbind() override;
};

}  // namespace qb::ide
