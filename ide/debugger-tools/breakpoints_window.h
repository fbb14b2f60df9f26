// The Breakpoints window: a view of the breakpoint list with a check box
// per row. The simulator reads the same list, so an unchecked row is passed
// by Run. Heading clicks sort the rows, a double click opens the row's
// place, Delete removes the selected row through the main window.
#pragma once

#include <QWidget>
#include <functional>

#include "ide/debugger-tools/breakpoint_list.h"

class QTreeWidget;
class QTreeWidgetItem;

namespace qb::ide {

class TfrmBreakPoints : public QWidget {
 public:
  explicit TfrmBreakPoints(TBreakpointModel& model, QWidget* parent = nullptr);

  QTreeWidget* ListView1 = nullptr;
  // Shows the model's rows again (the model tells of every change).
  void Rebuild();
  // The model index of the selected row, -1 without one.
  int SelectedIndex() const;
  void SelectIndex(int index);
  // A heading click: the same column toggles the direction, another one is
  // taken with the direction kept; then the rows are sorted by the column's
  // texts (the user's locale, case ignored).
  void SortByColumn(int column);
  int SortColumn() const { return FSortColumn; }
  bool SortAscending() const { return FAscending; }

  // A row's check box changed (reason 1).
  void SetOnBreakpointChange(std::function<void(const TBreakPoint&, int reason)> handler) {
    FOnChange = std::move(handler);
  }
  // A double click on a row; the Delete key.
  std::function<void(const TBreakPoint&)> OnOpen;
  std::function<void()> OnDeleteKey;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void CheckChanged();
  TBreakpointModel& FModel;
  std::function<void(const TBreakPoint&, int)> FOnChange;
  int FSortColumn = 0;
  bool FAscending = false;
  bool FFilling = false;
};

}  // namespace qb::ide
