/*
 * Turns a running cycle total into the texts of a stopwatch display. Update subtracts the reset
 * and action marks from the total and formats each difference as a grouped count and as a time at
 * the current clock. ParseClockText reads a typed clock and leaves the old value alone when it
 * refuses the text.
 */
#include "ide/debugger-tools/core/stopwatch_counts.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "platform/text.h"

namespace qb::ide {

std::string StopwatchTimeText(int64_t cycles, int32_t multiplier, double clockMHz, bool threeStep) {
  // Written as a negation so that NaN is turned away as well.
  if (!(clockMHz > 0)) return "";
  // 16000 cycles with a multiplier of 1 at 8 MHz are 2000 us, shown as "2.00 ms".
  const double t = static_cast<double>(cycles) * multiplier / clockMHz;  // microseconds
  double shown = t;
  const char* unit = " us";
  if (threeStep && t > 10000000.0) {
    shown = t / 1000000.0;
    unit = " s";
  } else if (t > 1000.0) {
    shown = t / 1000.0;
    unit = " ms";
  }
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.2f%s", shown, unit);
  return buffer;
}

std::string GroupedCount(int64_t count, const std::string& separator) {
  const bool negative = count < 0;
  std::string digits = std::to_string(count);
  // Left in, the sign would count as a digit and -123456 would get a separator right after the
  // minus.
  if (negative) digits.erase(0, 1);
  std::string out;
  const size_t n = digits.size();
  for (size_t i = 0; i < n; ++i) {
    if (i > 0 && (n - i) % 3 == 0) out += separator;
    out += digits[i];
  }
  return negative ? "-" + out : out;
}

std::string ClockText(double clockMHz) {
  char buffer[64];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, clockMHz);
  return std::string(buffer, result.ptr);
}

bool ParseClockText(const std::string& text, double& clockMHz) {
  const std::string t = platform::Trim(text);
  if (t.empty()) return false;
  double value = 0;
  const char* first = t.data();
  if (*first == '+') ++first;
  auto result = std::from_chars(first, t.data() + t.size(), value);
  if (result.ec != std::errc() || result.ptr != t.data() + t.size()) return false;
  if (!std::isfinite(value) || value <= 0) return false;
  clockMHz = value;
  return true;
}

void TStopwatchCounts::ResetCounters() {
  ResetMark = 0;
  ActionMark = 0;
  ClockMHz = 8;
  ActionFlag = false;
}

TStopwatchTexts TStopwatchCounts::Update(int64_t total, const std::string& separator) {
  TStopwatchTexts t;
  t.CurrentCycles = GroupedCount(total, separator);
  t.CurrentTime = StopwatchTimeText(total, Multiplier, ClockMHz, true);
  const int64_t sinceReset = total - ResetMark;
  t.StopwatchCycles = GroupedCount(sinceReset, separator);
  t.StopwatchTime = StopwatchTimeText(sinceReset, Multiplier, ClockMHz, false);
  const int64_t sinceAction = total - ActionMark;
  t.DeltaCycles = GroupedCount(sinceAction, separator);
  t.DeltaTime = StopwatchTimeText(sinceAction, Multiplier, ClockMHz, true);
  // The mark moves only after the delta texts are made; moved earlier, the delta would show 0. The
  // flag stays set here, so clearing it is up to the caller.
  if (ActionFlag) ActionMark = total;
  t.Clock = ClockText(ClockMHz);
  return t;
}

}  // namespace qb::ide
