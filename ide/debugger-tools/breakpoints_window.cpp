/*
 * Shows the breakpoint model as a two-column tree and turns clicks and keys into model edits or
 * callbacks. Tree row i stands for model row i, and the check box, the double click and the
 * selection all rely on that. Rebuild carries the model into the tree, CheckChanged carries a
 * changed box back. Both raise the same itemChanged signal, so FFilling marks the changes the
 * window makes itself. The model is held by reference and must outlive the window.
 */
#include "ide/debugger-tools/breakpoints_window.h"

#include <QCollator>
#include <QHeaderView>
#include <QKeyEvent>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <numeric>

#include "platform/qt/qt_file_names.h"
#include "platform/qt/qt_text.h"

namespace qb::ide {

namespace {
// Rows with a file name and rows of a text never saved.
const QColor kUnitRowColor(0xAF, 0xEE, 0x82);
const QColor kLooseRowColor(0xDF, 0xD8, 0xD2);
}  // namespace

TfrmBreakPoints::TfrmBreakPoints(TBreakpointModel& model, QWidget* parent) : QWidget(parent), FModel(model) {
  setObjectName("frmBreakPoints");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  ListView1 = new QTreeWidget(this);
  ListView1->setObjectName("ListView1");
  ListView1->setColumnCount(2);
  ListView1->setHeaderLabels({"Enable/Line", "File Name"});
  ListView1->setRootIsDecorated(false);
  ListView1->setSelectionBehavior(QAbstractItemView::SelectRows);
  ListView1->setSelectionMode(QAbstractItemView::SingleSelection);
  ListView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // With this policy the context menu is built from the actions added to the tree widget itself.
  ListView1->setContextMenuPolicy(Qt::ActionsContextMenu);
  ListView1->header()->setSectionsClickable(true);
  ListView1->header()->setSortIndicatorShown(false);
  ListView1->setColumnWidth(0, 90);
  ListView1->setColumnWidth(1, 350);
  // Key presses go to the tree when it has the focus, not to this widget, so they are caught by a
  // filter.
  ListView1->installEventFilter(this);
  layout->addWidget(ListView1);
  // The signal's item and column are not passed on; CheckChanged finds the changed row by
  // comparing boxes with the model.
  connect(ListView1, &QTreeWidget::itemChanged, this, [this] { CheckChanged(); });
  connect(ListView1->header(), &QHeaderView::sectionClicked, this, [this](int column) { SortByColumn(column); });
  connect(ListView1, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
    const int index = ListView1->indexOfTopLevelItem(item);
    if (index >= 0 && index < FModel.Count() && OnOpen) OnOpen(FModel.Item(index));
  });
  Rebuild();
}

void TfrmBreakPoints::Rebuild() {
  FFilling = true;
  // Read before the tree may be cleared, since clearing loses the selection. It is restored by row
  // number: when row 2 of five is deleted, the row that moves up into its place is selected.
  const int selected = SelectedIndex();
  // Items are updated in place when the number of rows stays, so that a
  // change made from inside the list's own signals deletes no item.
  if (ListView1->topLevelItemCount() != FModel.Count()) {
    ListView1->clear();
    // Added as one list: the view takes them in one step.
    QList<QTreeWidgetItem*> items;
    items.reserve(FModel.Count());
    for (int i = 0; i < FModel.Count(); ++i) items.append(new QTreeWidgetItem);
    ListView1->addTopLevelItems(items);
  }
  for (int i = 0; i < FModel.Count(); ++i) {
    const TBreakPoint& b = FModel.Item(i);
    QTreeWidgetItem* item = ListView1->topLevelItem(i);
    item->setText(0, QString::number(b.Line));
    item->setText(1, platform::FileNameToQString(b.UnitName));  // a file name
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    item->setCheckState(0, b.Enabled ? Qt::Checked : Qt::Unchecked);
    const QColor colour = b.UnitName.empty() ? kLooseRowColor : kUnitRowColor;
    item->setBackground(0, colour);
    item->setBackground(1, colour);
  }
  if (selected >= 0 && selected < ListView1->topLevelItemCount()) SelectIndex(selected);
  FFilling = false;
}

int TfrmBreakPoints::SelectedIndex() const {
  QTreeWidgetItem* item = ListView1->currentItem();
  // The current item can remain current after it was deselected, so both conditions are needed.
  return item && item->isSelected() ? ListView1->indexOfTopLevelItem(item) : -1;
}

void TfrmBreakPoints::SelectIndex(int index) {
  QTreeWidgetItem* item = ListView1->topLevelItem(index);
  // An index outside the tree gives a null item, which leaves the tree without a current item.
  ListView1->setCurrentItem(item);
  if (item) item->setSelected(true);
}

void TfrmBreakPoints::CheckChanged() {
  if (FFilling) return;
  // The first row whose box differs from its breakpoint.
  for (int i = 0; i < ListView1->topLevelItemCount() && i < FModel.Count(); ++i) {
    // One click changes one box, so the scan handles the first difference and returns.
    const bool checked = ListView1->topLevelItem(i)->checkState(0) == Qt::Checked;
    const TBreakPoint& b = FModel.Item(i);
    if (checked == (b.Enabled != 0)) continue;
    if (b.Kind == 2) {
      // A breakpoint in a text without file name cannot be disabled.
      FFilling = true;
      // Setting the box back raises itemChanged again; the guard keeps that from entering this
      // method a second time.
      ListView1->topLevelItem(i)->setCheckState(0, Qt::Checked);
      FFilling = false;
      FModel.SetEnabled(i, true);
      return;
    }
    // The model tells its listener inside this call, and a Rebuild run from there keeps the items
    // because the row count is the same. FOnChange therefore comes after the model holds the new
    // state.
    FModel.SetEnabled(i, checked);
    if (FOnChange) FOnChange(FModel.Item(i), 1);
    return;
  }
}

void TfrmBreakPoints::SortByColumn(int column) {
  // The start state is column 0, descending. A first click on column 0 thus sorts ascending, while
  // a first click on column 1 keeps the descending direction.
  if (column == FSortColumn)
    FAscending = !FAscending;
  else
    FSortColumn = column;
  QCollator collator;
  collator.setCaseSensitivity(Qt::CaseInsensitive);
  auto text = [this](int i) {
    const TBreakPoint& b = FModel.Item(i);
    // Line numbers are compared as texts, so in ascending order 10 comes before 9.
    return FSortColumn == 0 ? QString::number(b.Line) : platform::FileNameToQString(b.UnitName);
  };
  std::vector<int> order(static_cast<size_t>(FModel.Count()));
  std::iota(order.begin(), order.end(), 0);
  // Both directions use a strict comparison, so rows with equal texts keep their present order
  // whichever way the sort runs.
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
    const int c = collator.compare(text(a), text(b));
    return FAscending ? c < 0 : c > 0;
  });
  FModel.Reorder(order);
  Rebuild();
}

bool TfrmBreakPoints::eventFilter(QObject* watched, QEvent* event) {
  // The key is swallowed only when a handler is set; otherwise the tree handles it as usual.
  if (watched == ListView1 && event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete && OnDeleteKey) {
    OnDeleteKey();
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace qb::ide
