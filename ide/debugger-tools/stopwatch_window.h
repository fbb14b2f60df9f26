// The stopwatch: the simulated cycles and the time they stand for at the
// simulation clock, since the debugger started, since the last reset and
// for the last debugger action; it also holds the simulation clock.
#pragma once

#include <QWidget>

#include "ide/debugger-tools/core/stopwatch_counts.h"

class QLineEdit;
class QPushButton;

namespace qb {
class TAbstractDebuger;
}

namespace qb::ide {

class IDialogs;

class TfrmWatchClock : public QWidget {
 public:
  explicit TfrmWatchClock(IDialogs* dialogs, QWidget* parent = nullptr);
  // Edit1 current count, Edit2 stopwatch, Edit3 delta (cycles); Edit4,
  // Edit5, Edit6 their times; Edit7 the clock.
  QLineEdit *Edit1, *Edit2, *Edit3, *Edit4, *Edit5, *Edit6, *Edit7;
  QPushButton* ResetButton = nullptr;

  void Bind(TAbstractDebuger* sim) { FSim = sim; }
  void ResetCounters();
  void SetClockMHz(double clock);
  void SetProcessor(int32_t processor);
  // After a debugger action (the action flag is set first by the caller).
  void SetActionFlag() { FCounts.ActionFlag = true; }
  void UpdateDisplay();
  void RefreshTotal();
  void ResetToZero();
  const TStopwatchCounts& Counts() const { return FCounts; }

 private:
  void ClockEdited();
  TAbstractDebuger* FSim = nullptr;
  IDialogs* FDialogs = nullptr;
  TStopwatchCounts FCounts;
  int32_t FProcessor = 0;
};

}  // namespace qb::ide
