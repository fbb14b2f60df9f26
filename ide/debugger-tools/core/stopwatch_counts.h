// The stopwatch's counts: the simulated cycles since the debugger started,
// since the user last reset the stopwatch and since the last debugger
// action, and the times they stand for at the simulation clock.
#pragma once

#include <cstdint>
#include <string>

namespace qb::ide {

// The time of `cycles` at `clockMHz`, two decimals and "." always. The
// three-step form goes to seconds above 10,000,000 us, the two-step form
// stays in milliseconds; both go to milliseconds above 1,000 us. Empty for
// a clock of 0 or below.
std::string StopwatchTimeText(int64_t cycles, int32_t multiplier, double clockMHz, bool threeStep);
// A count in decimal with `separator` between groups of three digits.
std::string GroupedCount(int64_t count, const std::string& separator);
// The clock as the shortest decimal text with "." (8 gives "8").
std::string ClockText(double clockMHz);
// A typed clock: a number with "." as decimal separator above 0.
bool ParseClockText(const std::string& text, double& clockMHz);

struct TStopwatchTexts {
  std::string CurrentCycles, CurrentTime;      // since the debugger started
  std::string DeltaCycles, DeltaTime;          // since the last action
  std::string StopwatchCycles, StopwatchTime;  // since the last reset
  std::string Clock;
};

class TStopwatchCounts {
 public:
  int64_t ResetMark = 0;   // the total at the last "Reset To &Zero"
  int64_t ActionMark = 0;  // the total at the last update after an action
  bool ActionFlag = false;
  double ClockMHz = 8;
  int32_t Multiplier = 1;

  // Marks 0, clock 8 MHz, action flag clear.
  void ResetCounters();
  // The texts for the simulator's total; the action mark moves to the total
  // while the action flag is set.
  TStopwatchTexts Update(int64_t total, const std::string& separator);
};

}  // namespace qb::ide
