/*
 * Shows cycle counts and their times in three pairs of read-only fields, with an editable clock
 * below them. FCounts turns the simulator's TotalCycles into texts, and this window hands the
 * values over and displays the result. Bind has to supply the simulator first, since
 * UpdateDisplay, RefreshTotal and ResetToZero do nothing without one. The clock lives in
 * FCounts.ClockMHz, and Edit7 is rewritten from it whenever it is set or an entry is refused.
 */
#include "ide/debugger-tools/stopwatch_window.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>

#include "compiler/sim/debugger.h"
#include "ide/common/dialogs.h"

namespace qb::ide {

namespace {
QLineEdit* Field(QWidget* parent, const char* name, const char* hint, bool readOnly = true) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(name);
  e->setToolTip(hint);
  e->setReadOnly(readOnly);
  return e;
}
// Asked anew at each use, so the grouping follows the application's current default locale.
std::string Separator() { return QLocale().groupSeparator().toStdString(); }
}  // namespace

TfrmWatchClock::TfrmWatchClock(IDialogs* dialogs, QWidget* parent) : QWidget(parent), FDialogs(dialogs) {
  setObjectName("frmWatchClock");
  auto* grid = new QGridLayout(this);
  grid->addWidget(new QLabel("Cycles:", this), 0, 1);
  grid->addWidget(new QLabel("Time:", this), 0, 2);
  Edit1 = Field(this, "Edit1", "Total count of cycles since the Debugger was started");
  Edit4 = Field(this, "Edit4", "Cumulative count since the debugger was started");
  Edit3 = Field(this, "Edit3", "Count change since the last Debugger action");
  Edit6 = Field(this, "Edit6", "Difference in count since the last debugger action");
  Edit2 = Field(this, "Edit2", "Count since the last reset");
  Edit5 = Field(this, "Edit5", "Difference in count since the last reset to zero");
  Edit7 = Field(this, "Edit7", "Clock used in simulation. Does not affect HEX file", false);
  const struct {
    const char* label;
    QLineEdit* cycles;
    QLineEdit* time;
  } rows[] = {{"Current Count:", Edit1, Edit4}, {"Delta:", Edit3, Edit6}, {"Stopwatch:", Edit2, Edit5}};
  // Row 0 holds the headings, so the three pairs take rows 1 to 3 and r ends at 4, the row of the
  // button and the clock.
  int r = 1;
  for (const auto& row : rows) {
    grid->addWidget(new QLabel(row.label, this), r, 0);
    grid->addWidget(row.cycles, r, 1);
    grid->addWidget(row.time, r, 2);
    ++r;
  }
  ResetButton = new QPushButton("Reset To &Zero", this);
  ResetButton->setObjectName("ResetButton");
  grid->addWidget(ResetButton, r, 0);
  grid->addWidget(new QLabel("Clock:", this), r, 1, Qt::AlignRight);
  auto* clockRow = new QHBoxLayout;
  clockRow->addWidget(Edit7);
  clockRow->addWidget(new QLabel("MHz", this));
  grid->addLayout(clockRow, r, 2);
  grid->setRowStretch(r + 1, 1);
  connect(ResetButton, &QPushButton::clicked, this, [this] { ResetToZero(); });
  // editingFinished also comes when the field merely loses the focus, so ClockEdited has to cope
  // with an unchanged text.
  connect(Edit7, &QLineEdit::editingFinished, this, [this] { ClockEdited(); });
  ResetCounters();
}

// Rewrites the clock field from FCounts after the reset; the count fields keep their texts until
// the next update.
void TfrmWatchClock::ResetCounters() {
  FCounts.ResetCounters();
  Edit7->setText(QString::fromStdString(ClockText(FCounts.ClockMHz)));
}

void TfrmWatchClock::SetClockMHz(double clock) {
  // Written as a negation so that NaN is refused along with 0 and negative values; clock <= 0
  // would let NaN through.
  if (!(clock > 0)) return;
  FCounts.ClockMHz = clock;
  Edit7->setText(QString::fromStdString(ClockText(clock)));
}

void TfrmWatchClock::SetProcessor(int32_t processor) {
  FProcessor = processor;
  FCounts.Multiplier = 1;
}

void TfrmWatchClock::UpdateDisplay() {
  if (!FSim) return;
  const TStopwatchTexts t = FCounts.Update(FSim->TotalCycles, Separator());
  Edit1->setText(QString::fromStdString(t.CurrentCycles));
  Edit4->setText(QString::fromStdString(t.CurrentTime));
  Edit2->setText(QString::fromStdString(t.StopwatchCycles));
  Edit5->setText(QString::fromStdString(t.StopwatchTime));
  Edit3->setText(QString::fromStdString(t.DeltaCycles));
  Edit6->setText(QString::fromStdString(t.DeltaTime));
  Edit7->setText(QString::fromStdString(t.Clock));
}

// Refreshes the total and its time without going through FCounts.Update, so the delta and
// stopwatch fields stay as the last UpdateDisplay left them.
void TfrmWatchClock::RefreshTotal() {
  if (!FSim) return;
  Edit1->setText(QString::fromStdString(GroupedCount(FSim->TotalCycles, Separator())));
  Edit4->setText(QString::fromStdString(
      StopwatchTimeText(FSim->TotalCycles, FCounts.Multiplier, FCounts.ClockMHz, true)));
}

// The mark has to be moved before UpdateDisplay, which computes the stopwatch texts from FCounts.
void TfrmWatchClock::ResetToZero() {
  if (!FSim) return;
  FCounts.ResetMark = FSim->TotalCycles;
  UpdateDisplay();
}

void TfrmWatchClock::ClockEdited() {
  const QString text = Edit7->text();
  // An untouched text is not parsed back, so leaving the field cannot replace the clock by its
  // displayed form.
  if (text == QString::fromStdString(ClockText(FCounts.ClockMHz))) return;
  double clock = 0;
  if (!ParseClockText(text.toStdString(), clock)) {
    // A text that is no number, or a clock of 0 or below, is refused; the
    // field shows the clock again.
    Edit7->setText(QString::fromStdString(ClockText(FCounts.ClockMHz)));
    if (FDialogs) FDialogs->ShowError(text + " is not a valid floating point value.", "", "");
    return;
  }
  SetClockMHz(clock);
}

}  // namespace qb::ide
