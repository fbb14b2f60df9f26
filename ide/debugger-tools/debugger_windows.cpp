/*
 * Records what the main window asks of its debugger windows instead of showing anything. Most
 * calls append their name to Calls and keep their argument in a field, so both the order of calls
 * and the last state can be read back. ChooseInterrupt answers from a preset field.
 */
#include "ide/debugger-tools/debugger_windows.h"

namespace qb::ide {

// Sorted starts as true and turns false here, since a cleared list is unsorted by the interface's
// contract.
void TDebuggerWindowStandIns::WatchClear() {
  Calls.push_back("WatchClear");
  Variables.clear();
  Watches.clear();
  Sorted = false;
}

void TDebuggerWindowStandIns::WatchBind(TAbstractDebuger* sim) {
  Calls.push_back("WatchBind");
  WatchSimulator = sim;
}

// Keeps the name only and adds nothing to Calls, so the log does not show the listed variables.
void TDebuggerWindowStandIns::WatchAddVariable(const std::string& name, TWatchClass*) { Variables.push_back(name); }

void TDebuggerWindowStandIns::WatchSetSorted(bool sorted) {
  Calls.push_back(sorted ? "WatchSorted" : "WatchUnsorted");
  Sorted = sorted;
}

void TDebuggerWindowStandIns::WatchLoad(const std::string&) { Calls.push_back("WatchLoad"); }
void TDebuggerWindowStandIns::WatchSave(const std::string&) { Calls.push_back("WatchSave"); }

void TDebuggerWindowStandIns::WatchSetRefreshTimer(bool enabled) {
  Calls.push_back(enabled ? "WatchTimerOn" : "WatchTimerOff");
  RefreshTimer = enabled;
}

void TDebuggerWindowStandIns::WatchShowRunning(bool running) {
  Calls.push_back(running ? "WatchRunning" : "WatchIdle");
  Running = running;
}

// Stores the chain as names, root first: root a with path b, c gives {a, b, c}. Without a root the
// list begins with the path.
void TDebuggerWindowStandIns::WatchAdd(const TResolvedChain& chain) {
  Calls.push_back("WatchAdd");
  std::vector<std::string> names;
  if (chain.Root) names.push_back(TWatchScratch::NameOf(*chain.Root));
  for (const TWatchClass* w : chain.Path) names.push_back(TWatchScratch::NameOf(*w));
  Watches.push_back(names);
}

void TDebuggerWindowStandIns::RamBind(TAbstractDebuger* sim) {
  Calls.push_back("RamBind");
  RamSimulator = sim;
}

void TDebuggerWindowStandIns::RamSuspendHistory(bool suspended) {
  Calls.push_back(suspended ? "RamSuspendHistory" : "RamResumeHistory");
  HistorySuspended = suspended;
}

void TDebuggerWindowStandIns::StopwatchSetDevice(const std::string& device) {
  Calls.push_back("StopwatchSetDevice");
  Device = device;
}

void TDebuggerWindowStandIns::StopwatchBind(TAbstractDebuger* sim) {
  Calls.push_back("StopwatchBind");
  StopwatchSimulator = sim;
}

void TDebuggerWindowStandIns::StopwatchReset() {
  Calls.push_back("StopwatchReset");
  Cycles = 0;
}

void TDebuggerWindowStandIns::StopwatchSetClock(double megahertz) {
  Calls.push_back("StopwatchSetClock");
  ClockMHz = megahertz;
}

void TDebuggerWindowStandIns::StopwatchCommandEnded() {
  Calls.push_back("StopwatchCommandEnded");
  // With no simulator bound, the count of the previous command stays.
  if (StopwatchSimulator) Cycles = StopwatchSimulator->TotalCycles;
}

int64_t TDebuggerWindowStandIns::ChooseInterrupt(const std::vector<std::pair<std::string, int64_t>>& handlers,
                                                 const std::vector<std::pair<std::string, int64_t>>&) {
  Calls.push_back("ChooseInterrupt");
  OfferedHandlers = handlers;
  return ChosenInterrupt;
}

// Adds no entry to Calls; the recorded values stay readable afterwards.
void TDebuggerWindowStandIns::Unbind() {
  WatchSimulator = RamSimulator = StopwatchSimulator = nullptr;
}

}  // namespace qb::ide
